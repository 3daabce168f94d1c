// SPDX-License-Identifier: MIT
// The glyph file against the FreeType renderer it is made from: the same
// pixels for every fixed word at its size and for any CP932 text at the
// title's size, clipping included; a damaged file is refused.
#include "media/text/glyph_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "base/codepage.h"
#include "base/files.h"
#include "gfx/full_view.h"
#include "media/text/freetype/text_freetype.h"
#include "support/paths.h"

namespace fs = std::filesystem;
using lv::Color;
using lv::Surface;

namespace {

constexpr int kTitleSize = 18;

// `skip` is empty only when both renderers are set, so a test that gets past SetUp may use them
// without a check. `bytes` keeps the raw file for the damage test to cut up.
struct Renderers {
  std::unique_ptr<lv::FreeTypeText> freetype;
  std::unique_ptr<lv::GlyphFileText> file;
  std::string bytes;
  std::string skip;  // why there are none
};

// Runs the glyph tool once for the whole suite.
const Renderers& Get() {
  static const Renderers r = [] {
    Renderers r;
    auto font = lv::FreeTypeText::FromFontconfig();
    if (font) r.freetype = std::move(font.value().text);
    if (!r.freetype || r.freetype->Family() != "IPAGothic") {
      r.skip = "the desktop's font is not IPA Gothic (fonts-ipafont-gothic): " +
               (font ? font.value().warning.value_or("") : font.problem().Line());
      return r;
    }
    const fs::path tool = fs::path(lvtest::PlayerExe()).parent_path() / "leapvista-glyphs";
    // The process id keeps test processes that run at the same time from writing the same file.
    const fs::path out = fs::temp_directory_path() / ("lv-glyphs-" + std::to_string(getpid()) + ".bin");
    const std::string command = "'" + tool.string() + "' '" + out.string() + "' > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    r.bytes = lv::ReadFilePrefix(out, lv::kPictureLimit).value().bytes;
    fs::remove(out);
    auto read = lv::GlyphFileText::FromBytes(r.bytes);
    EXPECT_TRUE(read) << read.ErrorText();
    if (read) r.file = std::move(read.value());
    // A file that will not parse fails the test that calls Get first, through the EXPECT above;
    // the later ones are only skipped.
    if (!r.file) r.skip = "no glyph file";
    return r;
  }();
  return r;
}

// Neighbouring pixels differ, so a glyph blended with the wrong background pixel shows. The added
// 0 to 31 stays in the low byte, which runs from 0x30 to 0x4F.
Surface Patterned(int w = 224, int h = 224) {
  Surface s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.Set(x, y, 0x102030 + static_cast<Color>((x * 7 + y * 3) % 32));
  return s;
}

// Draws `text` as the game's outlined text is drawn (four outline passes,
// then the face) with both renderers on copies of `surface`; the first pixel
// that differs, or "".
template <class Picture>
std::string Differs(const Picture& surface, int x, int y, int points, const std::string& text) {
  const Renderers& r = Get();
  Picture a = surface, b = surface;
  for (lv::TextRenderer* t :
       {static_cast<lv::TextRenderer*>(r.freetype.get()), static_cast<lv::TextRenderer*>(r.file.get())}) {
    Picture& s = t == r.freetype.get() ? a : b;
    t->Print(s, x, y - 1, points, 0x0000FF, text);
    t->Print(s, x - 1, y, points, 0x0000FF, text);
    t->Print(s, x, y + 1, points, 0x0000FF, text);
    t->Print(s, x + 1, y, points, 0x0000FF, text);
    t->Print(s, x, y, points, 0xFFFFFF, text);
  }
  const int w = surface.Width();
  std::vector<Color> rowA(w), rowB(w);
  for (int py = 0; py < surface.Height(); ++py) {
    a.ReadRow(0, py, w, rowA.data());
    b.ReadRow(0, py, w, rowB.data());
    if (rowA == rowB) continue;
    for (int px = 0; px < w; ++px)
      if (rowA[px] != rowB[px])
        return "pixel (" + std::to_string(px) + ", " + std::to_string(py) + ") differs";
  }
  // Agreeing by drawing nothing would prove little.
  if (!text.empty() && text != " " && x >= 0 && y >= 0 && x < 160 && y < 160 &&
      surface.StoreW() == surface.Width()) {
    // The rows have already matched, so looking at `a` speaks for both. The check is left out
    // where the text may rightly leave no mark: blank text, a start outside 0 to 159, or a picture
    // that stores less than its full width.
    bool drawn = false;
    for (int py = 0; py < surface.Height() && !drawn; ++py)
      for (int px = 0; px < surface.Width() && !drawn; ++px) drawn = a.Get(px, py) != surface.Get(px, py);
    if (!drawn) return "nothing drawn";
  }
  return "";
}

class GlyphFile : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Get().skip.empty()) GTEST_SKIP() << Get().skip;
  }
};

std::string Utf8(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) lv::AppendUtf8(out, c);
  return out;
}

}  // namespace

TEST_F(GlyphFile, FixedWordsDrawAsFreeTypeDrawsThem) {
  // The words of the menus, the play scene and the end scene at their sizes,
  // the time at several lengths, and all of printable ASCII at every size.
  std::string ascii;
  for (char c = 0x20; c < 0x7F; ++c) ascii += c;
  // clang-format off
  const std::vector<std::pair<int, std::string>> words = {
      {14, "Start"}, {14, "Load"}, {14, "Open"}, {14, "Option"}, {14, "Exit"}, {14, "Leapvista1.6.01"},
      {14, "SOUND"}, {14, "BGM"}, {14, "ON"}, {14, "OFF"}, {14, "OK"},
      {14, "PauseKey : Resume"}, {14, "JumpKey  : Return Main"}, {14, "ReStart"}, {14, "Return Main"},
      {16, "Pause"}, {16, "Time:0"}, {16, "Time:3000"}, {16, "Time:-12"}, {16, "Time:1234567890"},
      {16, "Save..."}, {18, "Option"}, {34, "Time Over"}, {40, "Clear"}, {40, "Miss !"},
      {14, ascii}, {16, ascii}, {18, ascii}, {34, ascii}, {40, ascii}};
  // clang-format on
  const Surface surface = Patterned();
  // The four places are well inside, past the left edge, close to the bottom right corner and
  // above the top, so that clipping comes into play as well.
  for (const auto& [points, word] : words)
    for (auto [x, y] : {std::pair{60, 40}, {-7, 3}, {150, 200}, {3, -10}}) {
      EXPECT_EQ(Differs(surface, x, y, points, word), "")
          << word << " at " << points << " points, (" << x << ", " << y << ")";
    }
}

TEST_F(GlyphFile, EveryCp932CharacterDrawsAsFreeTypeDrawsItAtTheTitleSize) {
  // Every character CP932 decodes to, ten to a line, at scattered places.
  std::u32string all;
  // b = -1 stands for the single byte alone, so 256 * 257 sequences are tried. A pair such as 0x41
  // 0x42 decodes to two characters found already; the set below drops such repeats.
  for (int a = 0; a < 256; ++a)
    for (int b = -1; b < 256; ++b) {
      std::string bytes(1, static_cast<char>(a));
      if (b >= 0) bytes += static_cast<char>(b);
      lv::Converted r = lv::TryDecodeToUtf8(bytes);
      if (r.problem == lv::Converted::Problem::kNone && (b < 0 || r.text.size() > 1))
        all += lv::DecodeUtf8(r.text);
    }
  const std::set<char32_t> distinct(all.begin(), all.end());
  ASSERT_GT(distinct.size(), 7000u);
  std::u32string chars(distinct.begin(), distinct.end());
  const Surface surface = Patterned();
  // A fixed seed puts the same lines at the same places in each run.
  uint32_t seed = 7;
  int failures = 0;
  for (size_t i = 0; i < chars.size() && failures < 5; i += 10) {
    seed = seed * 1664525u + 1013904223u;
    // The top two bytes give places from -20 to 235, so some lines start off the 224 pixel
    // surface. The first seed is 0x3D20BDBA: x = 61 - 20 = 41 and y = 32 - 20 = 12.
    const int x = static_cast<int>(seed >> 24) - 20, y = static_cast<int>((seed >> 16) & 0xFF) - 20;
    const std::string line = Utf8(chars.substr(i, 10));
    const std::string why = Differs(surface, x, y, kTitleSize, line);
    if (!why.empty()) ++failures;
    EXPECT_EQ(why, "") << line << " at (" << x << ", " << y << ")";
  }
  // Asked of the file directly, which also covers characters on lines left undrawn once five had
  // failed.
  for (char32_t c : distinct) EXPECT_TRUE(Get().file->HasGlyph(kTitleSize, c)) << static_cast<uint32_t>(c);
}

TEST_F(GlyphFile, BundledTitlesDrawAsFreeTypeDrawsThem) {
  // The title as the title scene places it: centred by characters.
  const Surface surface = Patterned();
  int titles = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(lvtest::SourceDir()) / "games")) {
    // Every entry of the games folder must itself be a folder, as this iterator throws on a plain
    // file.
    for (const auto& file : fs::directory_iterator(entry.path())) {
      if (file.path().extension() != ".lvd") continue;
      const std::string bytes = lv::ReadFilePrefix(file.path(), lv::kPictureLimit).value().bytes;
      // The title is taken as the first quoted string. Without any quote `open` is npos, open + 1
      // wraps to 0 and `close` is npos too, which the ASSERT catches.
      const size_t open = bytes.find('"'), close = bytes.find('"', open + 1);
      ASSERT_NE(close, std::string::npos) << file.path();
      const std::string title = lv::DecodeToUtf8(std::string_view(bytes).substr(open + 1, close - open - 1));
      // Counts characters, not bytes, 12 pixels to each: six characters start at 120 - 72 = 48.
      // Six kana take 18 bytes in UTF-8, which would give -96.
      const int x = 120 - 12 * static_cast<int>(lv::Utf8Length(title));
      EXPECT_EQ(Differs(surface, x, 40, kTitleSize, title), "") << title;
      ++titles;
    }
  }
  EXPECT_GE(titles, 3);
  EXPECT_EQ(Differs(surface, 20, 40, kTitleSize, "そらのさんぽ"), "");
}

TEST_F(GlyphFile, ClipsToTheStoredWindowAsFreeTypeDoes) {
  lv::FullView window(Patterned(1000, 300));
  window.SetStorageWindow(100, 20, 90, 25, 0x445566);
  for (auto [x, y] : {std::pair{95, 18}, {150, 30}, {60, 10}, {185, 40}})
    EXPECT_EQ(Differs(window, x, y, kTitleSize, "雲の上をわたる短いステージ ABC"), "") << x << ", " << y;
}

TEST_F(GlyphFile, CharactersTheFontLacksDrawItsMissingGlyph) {
  const Surface surface = Patterned();
  ASSERT_FALSE(Get().freetype->HasGlyph(0x10FFFD));
  // The B shows that the missing glyph also moves the pen on by the same width in both. The \U
  // escape takes exactly eight digits, so the B is not part of it.
  for (int points : {14, 18, 40}) EXPECT_EQ(Differs(surface, 30, 30, points, "A\U0010FFFDB"), "") << points;
}

TEST_F(GlyphFile, ASizeTheFileLacksDrawsNothing) {
  Surface surface = Patterned();
  const Surface before = surface;
  EXPECT_FALSE(Get().file->HasSize(20));
  EXPECT_TRUE(Get().file->HasSize(40));
  // A size that is not stored must draw nothing rather than fall back to a near one such as 18;
  // zero and negative sizes go the same way.
  Get().file->Print(surface, 10, 10, 20, 0xFFFFFF, "Start");
  Get().file->Print(surface, 10, 10, 0, 0xFFFFFF, "Start");
  Get().file->Print(surface, 10, 10, -3, 0xFFFFFF, "Start");
  // ASSERT stops at the first changed pixel instead of reporting up to 50176 of them.
  for (int y = 0; y < 224; ++y)
    for (int x = 0; x < 224; ++x) ASSERT_EQ(surface.Get(x, y), before.Get(x, y));
}

TEST_F(GlyphFile, ADamagedFileIsRefused) {
  const std::string& good = Get().bytes;
  std::vector<std::string> bad = {"", "LVGLYPH", "LVGLYPH2" + good.substr(8), good + "x"};
  for (size_t n = 0; n < 300; ++n) bad.push_back(good.substr(0, n));
  // Every cut below 300 bytes is tried above; from there on about 97 are spread over the rest.
  for (size_t n = 300; n < good.size(); n += good.size() / 97) bad.push_back(good.substr(0, n));
  bad.push_back(good.substr(0, good.size() - 1));
  std::string huge = good;
  // Four 0xFF bytes give the largest 32-bit count in either byte order, far more glyphs than the
  // bytes that follow can hold.
  huge[11] = huge[12] = huge[13] = huge[14] = '\xFF';  // the first size's glyph count
  bad.push_back(huge);
  for (const std::string& b : bad) {
    auto read = lv::GlyphFileText::FromBytes(b);
    ASSERT_FALSE(read) << b.size() << " bytes";
    EXPECT_EQ(read.problem().reason.rfind("not a glyph file: ", 0), 0u) << read.ErrorText();
  }
  auto missing = lv::GlyphFileText::Open("/nonexistent/glyphs.bin");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.ErrorText(), std::string("cannot read the glyph file /nonexistent/glyphs.bin: ") +
                                     std::strerror(ENOENT));
  // A file that reads but is no glyph file: the problem names it first.
  const std::filesystem::path junk =
      std::filesystem::temp_directory_path() / ("lv-glyphs-junk-" + std::to_string(getpid()) + ".bin");
  // The temporary stream closes at the end of the statement, so the bytes are written out before
  // Open reads them.
  std::ofstream(junk, std::ios::binary) << "LVGLYPH0";
  auto refused = lv::GlyphFileText::Open(junk.string());
  // Removed before the ASSERT, which would return on failure and leave the file behind.
  std::filesystem::remove(junk);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.ErrorText(), junk.string() + ": not a glyph file: no signature at byte 0");
}
