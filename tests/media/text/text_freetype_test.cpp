// SPDX-License-Identifier: MIT
// Text output: one colour, no anti-aliasing, the cell's top-left at (x, y),
// Japanese glyphs, the outline of four passes, the glyph cache; and the line
// of a machine without the font.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "gfx/full_view.h"
#include "media/text/freetype/text_freetype.h"
#include "services/draw.h"
#include "support/draw_game.h"
#include "support/paths.h"
#include "support/session.h"

using lv::Color;
using lv::Rgb;
using lv::Surface;

namespace {

constexpr Color kBack = 0x203040;

// A background with a pattern, so an untouched pixel can be told apart.
Surface Patterned(int w = 200, int h = 80) {
  Surface s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.Set(x, y, kBack + static_cast<Color>((x * 3 + y * 5) % 16));
  return s;
}

struct Ink {
  std::set<std::pair<int, int>> pixels;
  int top = 1 << 30, bottom = -1, left = 1 << 30, right = -1;
};

// Pixels of `s` that differ from `before`.
Ink Changed(const lv::Canvas& s, const lv::Canvas& before) {
  Ink ink;
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x)
      if (s.Get(x, y) != before.Get(x, y)) {
        ink.pixels.insert({x, y});
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
      }
  return ink;
}

class Text : public ::testing::Test {
 protected:
  void SetUp() override {
    auto font = lv::FreeTypeText::FromFontconfig();
    if (!font) GTEST_SKIP() << font.problem().Line();
    text = std::move(font.value().text);
  }
  Ink Draw(const std::string& s, int points, int x = 10, int y = 10, Color c = 0xFFFFFF) {
    Surface surface = Patterned(), before = surface;
    text->Print(surface, x, y, points, c, s);
    return Changed(surface, before);
  }
  std::unique_ptr<lv::FreeTypeText> text;
};

}  // namespace

TEST_F(Text, GlyphsTakeOneColourAndEveryOtherPixelKeepsItsOwn) {
  Surface s = Patterned(), before = s;
  text->Print(s, 5, 5, 14, Rgb(250, 10, 20), "Start Load 0123");
  int ink = 0;
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) {
      Color c = s.Get(x, y);
      if (c == before.Get(x, y)) continue;
      ASSERT_EQ(c, Rgb(250, 10, 20)) << "anti-aliased or blended pixel at " << x << "," << y;
      ++ink;
    }
  EXPECT_GT(ink, 100);
}

TEST_F(Text, TheTextsCellHasItsTopLeftAtTheGivenPoint) {
  // Line heights of the faces asked for: ink of capitals and descenders
  // stays inside the cell that starts at (x, y).
  const std::pair<int, int> sizes[] = {{14, 19}, {16, 22}, {18, 24}, {34, 46}, {40, 54}};
  for (auto [points, line] : sizes) {
    Ink ink = Draw("Hgjy", points, 10, 10);
    EXPECT_GE(ink.top, 10) << points;
    EXPECT_LT(ink.bottom, 10 + line + 1) << points;
    EXPECT_GE(ink.left, 10) << points;
    EXPECT_GT(ink.bottom - ink.top, line / 2) << points;
  }
  Ink a = Draw("Time 812", 16, 10, 10), b = Draw("Time 812", 16, 13, 17);
  ASSERT_FALSE(a.pixels.empty());
  std::set<std::pair<int, int>> shifted;
  for (auto [x, y] : a.pixels) shifted.insert({x + 3, y + 7});
  EXPECT_EQ(shifted, b.pixels);
}

TEST_F(Text, JapaneseTitlesRenderRealGlyphs) {
  EXPECT_TRUE(text->HasJapanese()) << text->Path();
  Ink ge = Draw("ゲ", 18), mu = Draw("ム", 18), missing = Draw("\xEE\x80\x80", 18);  // U+E000
  EXPECT_GT(ge.pixels.size(), 20u);
  EXPECT_NE(ge.pixels, mu.pixels);
  EXPECT_NE(ge.pixels, missing.pixels);
  Ink title = Draw("ゲームの題名", 18);
  EXPECT_GT(title.right - title.left, 5 * 18);
}

TEST_F(Text, EachGlyphIsRasterisedOncePerSize) {
  Surface s = Patterned();
  text->Print(s, 0, 0, 14, 0, "Start");
  const long first = text->RasterisedGlyphs();
  EXPECT_GT(first, 0);
  for (int i = 0; i < 5; ++i) text->Print(s, i, i, 14, 0xFF, "tratS");
  EXPECT_EQ(text->RasterisedGlyphs(), first) << "a steady frame rasterises nothing";
  text->Print(s, 0, 0, 40, 0, "S");
  EXPECT_EQ(text->RasterisedGlyphs(), first + 1);
}

TEST_F(Text, ClippedToTheStoredPixels) {
  lv::FullView s(Surface(300, 300));
  s.SetStorageWindow(100, 100, 50, 50, kBack);
  text->Print(s, 90, 95, 40, 0xFFFFFF, "WWWW");
  text->Print(s, -5000, 32000, 40, 0xFFFFFF, "W");
  int ink = 0;
  for (int y = 100; y < 150; ++y)
    for (int x = 100; x < 150; ++x) ink += s.Get(x, y) == 0xFFFFFFu;
  EXPECT_GT(ink, 50);
}

TEST(TextFont, AFileThatIsNoFontSaysWhy) {
  auto missing = lv::FreeTypeText::Open("/nonexistent/font.ttf", 0);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.ErrorText(), "cannot open the font /nonexistent/font.ttf");
  // Bytes that are no font: named, and said so.
  const std::string text = std::string(lvtest::SourceDir()) + "/CMakeLists.txt";
  auto notFont = lv::FreeTypeText::Open(text, 0);
  ASSERT_FALSE(notFont);
  EXPECT_EQ(notFont.ErrorText(), "cannot open the font " + text);
}

// The outline through the drawing helpers: the text colour on the glyph,
// the outline colour exactly on its four axis neighbours.
TEST(PrintOutlined, OutlineOnTheFourAxisNeighboursOnly) {
  lvtest::DrawGame g(true);
  if (!g.platform.text) GTEST_SKIP() << "no font";
  lv::Game& game = *g.game;
  const Color back = Rgb(1, 2, 3), outline = Rgb(0, 0, 200), colour = Rgb(250, 250, 0);
  lv::FillBox(g.f().Picture1, 0, 0, 223, 223, back);
  lv::PrintText(game, 30, 40, 18, 0xFFFFFF, "Option ゲ");
  std::set<std::pair<int, int>> glyph;
  for (int y = 0; y < 224; ++y)
    for (int x = 0; x < 224; ++x)
      if (g.f().Picture1->Get(x, y) == 0xFFFFFFu) glyph.insert({x, y});
  ASSERT_GT(glyph.size(), 50u);
  lv::FillBox(g.f().Picture1, 0, 0, 223, 223, back);
  lv::PrintOutlined(game, 30, 40, 18, static_cast<int32_t>(outline), static_cast<int32_t>(colour), "Option ゲ");
  int diagonalOnly = 0;
  for (int y = 0; y < 224; ++y)
    for (int x = 0; x < 224; ++x) {
      auto in = [&](int dx, int dy) { return glyph.count({x + dx, y + dy}) > 0; };
      Color want = in(0, 0) ? colour : (in(0, 1) || in(1, 0) || in(0, -1) || in(-1, 0)) ? outline : back;
      if (want == back && (in(1, 1) || in(-1, -1) || in(1, -1) || in(-1, 1))) ++diagonalOnly;
      ASSERT_EQ(g.f().Picture1->Get(x, y), want) << x << "," << y;
    }
  EXPECT_GT(diagonalOnly, 0) << "the case of a diagonal neighbour was seen";
}

TEST(PrintText, TwiceInTwoColoursShowsTheLaterColour) {
  lvtest::DrawGame g(true);
  if (!g.platform.text) GTEST_SKIP() << "no font";
  lv::FillBox(g.f().Picture1, 0, 0, 223, 223, kBack);
  lv::PrintText(*g.game, 20, 20, 16, 0xFF0000, "Save...");
  lv::PrintText(*g.game, 20, 20, 16, 0x00FF00, "Save...");
  std::set<Color> seen;
  for (int y = 0; y < 224; ++y)
    for (int x = 0; x < 224; ++x) seen.insert(g.f().Picture1->Get(x, y));
  EXPECT_EQ(seen, (std::set<Color>{kBack, 0x00FF00}));
}

// The one-pass outline against the five prints it stands for, on surfaces
// that store all of their area or only a window that cuts the text: the
// same pixels, clipped alike.
TEST_F(Text, OnePassOutlineIsTheFivePrints) {
  struct Case {
    std::string text;
    int points, x, y;
    int window[4];  // the stored rectangle
  };
  const Case cases[] = {
      {"Time:29999", 16, 20, 10, {0, 0, 200, 80}},
      {"Save...", 16, 5, 30, {0, 0, 200, 80}},
      {"ゲームの題名 Wj", 18, 2, 2, {0, 0, 200, 80}},
      {"Time:1234", 16, -8, -9, {0, 0, 200, 80}},      // past the top-left edge
      {"PauseKey : Resume", 14, 60, 50, {0, 0, 200, 80}},  // past the right and bottom edges
      {"Time:777", 16, 20, 10, {31, 17, 40, 12}},     // a window that cuts through glyphs
      {"Option", 18, 150, 60, {100, 40, 64, 64}},
      {"", 16, 10, 10, {0, 0, 200, 80}},
      {"x", 0, 10, 10, {0, 0, 200, 80}},
  };
  const Color outline = Rgb(0, 0, 200), colour = Rgb(250, 250, 0);
  for (const Case& c : cases) {
    lv::FullView five(Patterned()), one(Patterned());
    for (lv::FullView* s : {&five, &one})
      s->MoveStorageWindow(c.window[0], c.window[1], c.window[2], c.window[3], false);
    const lv::FullView before = five;
    text->Print(five, c.x, c.y - 1, c.points, outline, c.text);
    text->Print(five, c.x - 1, c.y, c.points, outline, c.text);
    text->Print(five, c.x, c.y + 1, c.points, outline, c.text);
    text->Print(five, c.x + 1, c.y, c.points, outline, c.text);
    text->Print(five, c.x, c.y, c.points, colour, c.text);
    ASSERT_TRUE(text->PrintOutlined(one, c.x, c.y, c.points, outline, colour, c.text)) << c.text;
    for (int y = -2; y < one.Height() + 2; ++y)
      for (int x = -2; x < one.Width() + 2; ++x)
        ASSERT_EQ(one.Get(x, y), five.Get(x, y)) << c.text << " at " << x << "," << y;
    if (!c.text.empty() && c.points > 0 && c.window[2] > 100) {
      EXPECT_GT(Changed(five, before).pixels.size(), 20u) << c.text;
    }
  }
}

// A machine without the font: the one line says which package to install.
TEST(Fonts, NoUsableFontNamesThePackage) {
  lvtest::TempDir home, conf;
  lvtest::WriteText(conf / "fonts.conf",
                    "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + (conf / "none").string() + "</dir><cachedir>" +
                        (conf / "cache").string() + "</cachedir></fontconfig>\n");
  std::string file = (conf / "fonts.conf").string();
  auto r = lvtest::RunPlayer({"--headless", "--home", home.path.string(), "--frames", "2"},
                             [&] { setenv("FONTCONFIG_FILE", file.c_str(), 1); });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "leapvista: no usable font found through fontconfig (IPAGothic:lang=ja, sans-serif:lang=ja): install "
            "fonts-ipafont-gothic; texts are not drawn\n");
}
