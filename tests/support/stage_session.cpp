// SPDX-License-Identifier: MIT
#include "support/stage_session.h"

#include <gtest/gtest.h>

#include "media/pictures/picture.h"

namespace lvtest {

namespace {

// Twelve rows of twelve zero cells; the game builders below overwrite single cells through
// SetCell.
std::vector<std::string> EmptyRows() { return std::vector<std::string>(12, Cells(std::vector<int>(12, 0))); }

// A cell takes two characters of its row, so column 5 starts at character 10. The code must encode
// to exactly two characters, or later columns shift. Row comes before column here, the reverse of
// the (x, y) order in the header.
void SetCell(std::vector<std::string>& rows, int row, int col, int code) {
  std::string cell = Cells({code});
  rows[row].replace(static_cast<size_t>(col) * 2, 2, cell);
}

}  // namespace

GameSpec GoalGame() {
  GameSpec g;
  g.rows = EmptyRows();
  SetCell(g.rows, 4, 5, 1);
  SetCell(g.rows, 5, 5, 6);
  for (int c = 0; c < 12; ++c) SetCell(g.rows, 6, c, 2);
  g.extras = MenuSoundExtras();
  return g;
}

GameSpec HazardGame() {
  GameSpec g;
  g.rows = EmptyRows();
  SetCell(g.rows, 2, 5, 1);
  SetCell(g.rows, 3, 5, 3);
  g.extras = MenuSoundExtras();
  return g;
}

GameSpec FloorGame() {
  GameSpec g;
  g.rows = EmptyRows();
  SetCell(g.rows, 4, 5, 1);
  for (int c = 0; c < 12; ++c) SetCell(g.rows, 5, c, 2);
  g.extras = MenuSoundExtras();
  return g;
}

std::string MenuSoundExtras() {
  return "16\r\n1,0\r\n"
         "255,255,255,0,0,0,255,255,255,128,128,128,255,0,0,0,0,255,100,100,100\r\n"
         "4,10,15,10\r\n"
         "cursor.wav,decide.wav\r\n";
}

void WriteTinyTune(const std::filesystem::path& path) {
  // Format 0, 96 ticks a quarter at the default 120 bpm: one note of 480
  // ticks, 2500 ms.
  const unsigned char bytes[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
                                 'M', 'T', 'r', 'k', 0, 0, 0, 13,
                                 0x00, 0x90, 0x3C, 0x40, 0x83, 0x60, 0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};
  // The explicit size keeps the zero bytes; a string made from the pointer alone would end after
  // "MThd". The track length, 13, counts the last row of bytes, so a changed event needs a new
  // length.
  WriteText(path, std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

Stage::Stage(const GameSpec& spec, bool musicOn) {
  if (musicOn)
    WriteDefaultSettings(home.path);
  else
    WriteText(home / "system/config.dat", "#TRUE#,#FALSE#,32,88,37,39,40,38,81,82\r\n");
  game = WriteGame(games.path, spec);
  // "null.mid" stands for no tune, so no file is written for it.
  if (spec.music != "null.mid") WriteTinyTune(games / spec.music);
}

SessionResult Stage::Run(int frames, const std::string& script, int seed, std::vector<std::string> extra) const {
  std::vector<std::string> args = {"--frames", std::to_string(frames), "--seed", std::to_string(seed)};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(game.string());
  return RunHeadless(home.path, args, script);
}

std::string StartFromTitle() { return "100 Space\n101\n"; }

// The map sorts by frame, so lines come out in ascending order. Use frames above 101 to stay
// behind the opening lines: {102, "Right"}, {110, ""} adds "102 Right" and "110".
std::string ScriptOf(const std::map<long long, std::string>& lines) {
  std::string out = StartFromTitle();
  for (const auto& [f, keys] : lines) {
    out += std::to_string(f);
    if (!keys.empty()) {
      out += ' ';
      out += keys;
    }
    out += '\n';
  }
  return out;
}

const Json& At(const SessionResult& r, long long f) {
  // Static, so the reference stays valid after a miss: ADD_FAILURE does not stop the test. A hit
  // points into r.trace, so r must outlive it.
  static const Json none;
  for (const Json& t : r.trace)
    if (t["f"].Int() == f) return t;
  ADD_FAILURE() << "no trace line for frame " << f << "\n" << r.err;
  return none;
}

long long FirstCall(const SessionResult& r, std::initializer_list<int> codes, long long from) {
  for (const Json& t : r.trace) {
    if (t["f"].Int() < from) continue;
    for (int c : codes)
      if (t["call"].Int() == c) return t["f"].Int();
  }
  return -1;
}

long long HeroAt(const SessionResult& r, long long f, Hero field) {
  const Json& t = At(r, f);
  // -99999 marks a line without a hero, since -1 could be a real speed.
  if (!t.Has("hero")) return -99999;
  return t["hero"][static_cast<size_t>(field)].Int();
}

int CountEnding(const Json& list, const std::string& suffix) {
  int n = 0;
  // The length test comes first because the subtraction is unsigned and would wrap for a text
  // shorter than the suffix.
  for (const Json& j : list.items)
    if (j.text.size() >= suffix.size() && j.text.compare(j.text.size() - suffix.size(), suffix.size(), suffix) == 0)
      ++n;
  return n;
}

bool Contains(const Json& list, const std::string& text) {
  for (const Json& j : list.items)
    if (j.text == text) return true;
  return false;
}

lv::Surface Shot(const std::filesystem::path& dir, long long f) {
  std::string name = std::to_string(f);
  // Pads to six digits, 102 becoming "000102.png"; f must be non-negative and have no more than
  // six.
  name.insert(0, 6 - name.size(), '0');
  name += ".png";
  return lv::ReadPicture((dir / name).string()).value();
}

int CountColor(const lv::Surface& s, int x1, int y1, int x2, int y2, lv::Color c) {
  int n = 0;
  // Both ends count, so 0 to 31 covers 32 pixels; the mask ignores a pixel's top byte.
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if ((s.Get(x, y) & 0xFFFFFF) == c) ++n;
  return n;
}

}  // namespace lvtest
