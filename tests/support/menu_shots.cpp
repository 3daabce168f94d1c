// SPDX-License-Identifier: MIT
#include "support/menu_shots.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "support/fixtures.h"

namespace lvtest {

// Serves the menu tests at both ends of a session: it makes the skin sheet, the game and the key
// script that go in, and reads back the frames, sounds and settings writes that come out. SkinRect
// holds the skin's layout; WriteSkinSheet both paints from it and writes its numbers into the
// extension block, so picture and text agree. Tests then look for SkinColor at SkinSpot in a shot.
lv::Surface ReadShot(const std::filesystem::path& dir, long long frame) {
  char name[32];
  std::snprintf(name, sizeof name, "%06lld.png", frame);
  auto path = dir / name;
  SDL_Surface* raw = IMG_Load(path.c_str());
  if (!raw) {
    ADD_FAILURE() << "no shot " << path << ": " << IMG_GetError();
    // ADD_FAILURE records the failure without leaving the function, so a black surface of the
    // view's size is still returned.
    return lv::Surface(224, 224, 0);
  }
  // One fixed format lets the loop read red, green, blue bytes whatever the PNG held.
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGB24, 0);
  SDL_FreeSurface(raw);
  lv::Surface s(rgb->w, rgb->h, 0);
  for (int y = 0; y < rgb->h; ++y) {
    // SDL may pad its rows, so the step is pitch and not 3 * w.
    const auto* row = static_cast<const uint8_t*>(rgb->pixels) + static_cast<size_t>(y) * rgb->pitch;
    for (int x = 0; x < rgb->w; ++x) s.Set(x, y, lv::Rgb(row[3 * x], row[3 * x + 1], row[3 * x + 2]));
  }
  SDL_FreeSurface(rgb);
  return s;
}

int CountColor(const lv::Surface& s, lv::Color c, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (s.Get(x, y) == c) ++n;
  return n;
}

// Part 2 is (200, 21, 236) and part 16 is (200, 133, 138); green alone tells the parts apart.
lv::Color SkinColor(int part) { return lv::Rgb(200, 8 * part + 5, 250 - 7 * part); }

// Rows of seven, 30 apart, leave a gap of 10 between the squares. Part 10 has k = 8 and lands at
// (40, 140).
Spot SkinSpot(int part) {
  int k = part - 2;  // parts 2..16, each its own square inside the panel
  return {10 + (k % 7) * 30, 110 + (k / 7) * 30};
}

namespace {
constexpr int kSheetW = 1060, kSheetH = 400;
// The test sheet is 800 wide, so skin sources from this column on cover none of its cells.
constexpr int kPanelX = 800;
constexpr int kSmallX = 1030;

struct Rect {
  int sx, sy, dx, dy, w, h;
};
Rect SkinRect(int part) {
  if (part == 0) return {0, 64, 0, 0, 224, 224};
  if (part == 1) return {kPanelX, 0, 0, 100, 224, 124};
  // Same place in the view as part 1, but its source starts at 130, below part 1's, which ends at
  // row 123.
  if (part == 9) return {kPanelX, 130, 0, 100, 224, 124};
  Spot d = SkinSpot(part);
  return {kSmallX, 20 * part, d.x, d.y, 20, 20};
}
}  // namespace

std::string WriteSkinSheet(const std::filesystem::path& dir, const std::string& sheetName) {
  lv::Surface base = MakeTestSheet();
  lv::Surface sheet(kSheetW, kSheetH, 0);
  lv::BitBlt(sheet, 0, 0, base.Width(), base.Height(), base, 0, 0, lv::RasterOp::SrcCopy);
  std::string block = "16\r\n0,2\r\nSkin\r\n";
  for (int part = 0; part < 17; ++part) {
    Rect r = SkinRect(part);
    // The box corners are passed as inclusive, hence the - 1. Part 0 is left alone because its
    // source is the title picture already copied from the test sheet.
    if (part != 0) lv::FillBox(sheet, r.sx, r.sy, r.sx + r.w - 1, r.sy + r.h - 1, SkinColor(part));
    block += std::to_string(r.sx) + "," + std::to_string(r.sy) + "," + std::to_string(r.dx) + "," +
             std::to_string(r.dy) + "," + std::to_string(r.w) + "," + std::to_string(r.h) + "\r\n";
  }
  WriteBmp24(dir / sheetName, sheet);
  return block;
}

SettingsWriteCounter::SettingsWriteCounter(const std::filesystem::path& home) {
  std::filesystem::create_directories(home / "system");
  // Non-blocking, so that Count's read returns at once when no events are left. The folder is
  // created first because a watch needs an existing path.
  fd_ = inotify_init1(IN_NONBLOCK);
  // Other events between the renames keep the kernel from merging them.
  inotify_add_watch(fd_, (home / "system").c_str(), IN_MOVED_TO | IN_CLOSE_WRITE | IN_CREATE);
}

SettingsWriteCounter::~SettingsWriteCounter() { close(fd_); }

// Reading drains the queue, so a second call counts only the renames since the first.
int SettingsWriteCounter::Count() {
  int n = 0;
  alignas(inotify_event) char buf[4096];
  for (;;) {
    ssize_t len = read(fd_, buf, sizeof buf);
    if (len <= 0) break;
    for (char* p = buf; p < buf + len;) {
      auto* e = reinterpret_cast<inotify_event*>(p);
      if ((e->mask & IN_MOVED_TO) && e->len && std::string(e->name) == "config.dat") ++n;
      // Records vary in length: the name follows the fixed part and takes e->len bytes.
      p += sizeof(inotify_event) + e->len;
    }
  }
  return n;
}

// Base 10 gives "10 Up", "11", "12 Up", "13", "14 Space", "15". The bare lines between release the
// key, so the second Up is a new press.
std::string EnterOption(int base) {
  std::string s;
  for (int i : {0, 1, 2, 3, 4, 5}) {
    s += std::to_string(base + i);
    if (i == 0 || i == 2) s += " Up";
    if (i == 4) s += " Space";
    s += "\n";
  }
  return s;
}

std::string SelectWav(const TempDir& home) { return (home.path / "system" / "select.wav").string(); }

std::vector<std::string> Waves(const Json& t) {
  std::vector<std::string> out;
  for (const auto& w : t["waves"].items) out.push_back(w.text);
  return out;
}

GameSpec MenuGame(const std::string& title, const std::string& extras, const std::string& sheet) {
  GameSpec g;
  g.title = title;
  g.rows = {Cells({1, 0, 2}), Cells({2, 2, 2})};
  g.extras = extras;
  // A sheet named by the caller turns writeSheet off, or WriteGame would replace it with the test
  // sheet.
  if (!sheet.empty()) {
    g.sheet = sheet;
    g.writeSheet = false;
  }
  return g;
}

}  // namespace lvtest
