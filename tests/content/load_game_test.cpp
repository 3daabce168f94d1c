// SPDX-License-Identifier: MIT
// The game file loader over small files written on the fly.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "content/content_game.h"
#include "support/paths.h"
#include "services/draw.h"

namespace {

using lvtest::Cells;
using lvtest::ContentGame;
using lvtest::GameSpec;

// Binary mode keeps each CR LF as written. The stream is a temporary, so the file is flushed and
// closed before the function returns and a load can follow at once. A file already at the path is
// replaced, which the tests that alter a written game rely on.
void WriteRaw(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// 17 skin groups of six numbers, part i holding i*10 .. i*10+5.
std::string SkinLines() {
  std::string out;
  for (int i = 0; i < 17; ++i) {
    for (int k = 0; k < 6; ++k) {
      out += std::to_string(i * 10 + k);
      // Commas part the first five numbers and a line break ends the sixth, so one skin part is
      // one line: part 7 is 70,71,72,73,74,75.
      out += k < 5 ? "," : "\r\n";
    }
  }
  return out;
}

TEST(LoadGameMap, PairsOfCharactersReadAsNumbers) {
  ContentGame g;
  GameSpec spec;
  // "06", " 6", "6 ", "ab", "-1", ".5", then the row ends short of 8 columns.
  spec.rows = {"06 66 ab-1.5"};
  // The twelve characters make six cells. Declaring eight columns leaves 6 and 7 without text, and
  // they must read 0 rather than fail the load.
  spec.columns = 8;
  ASSERT_TRUE(g.Load(spec)) << g.err;
  // "ab" is no number and gives 0. ".5" also gives 0, in line with the half-to-even rounding that
  // the header numbers follow.
  const std::vector<int> want = {6, 6, 6, 0, -1, 0, 0, 0};
  for (int c = 0; c < 8; ++c) EXPECT_EQ(g.s.TileMap.At(0, c), want[c]) << "column " << c;
  // The spare row and column exist and read 0; beyond them is a failure.
  EXPECT_EQ(g.s.TileMap.At(1, 8), 0);
  // LastRow and LastCol are indexes, not counts: one row gives 0 and eight columns give 7. The map
  // holds one spare line past each, so row 2 and column 9 are the first indexes outside it.
  EXPECT_EQ(g.s.LastRow, 0);
  EXPECT_EQ(g.s.LastCol, 7);
  EXPECT_THROW(g.s.TileMap.At(2, 0), lv::Failure);
  EXPECT_THROW(g.s.TileMap.At(0, 9), lv::Failure);
}

TEST(LoadGameMap, CharactersPastTheLastColumnAreIgnored) {
  ContentGame g;
  GameSpec spec;
  // The row text holds five pairs but the header declares two columns. The surplus must neither
  // fail the load nor reach the spare column at index 2.
  spec.rows = {Cells({2, 6}) + "zz99 9"};
  spec.columns = 2;
  ASSERT_TRUE(g.Load(spec)) << g.err;
  EXPECT_EQ(g.s.TileMap.At(0, 1), 6);
  EXPECT_EQ(g.s.TileMap.At(0, 2), 0);
}

TEST(LoadGameMap, CellsCountCharactersNotBytes) {
  // A two-byte character is one character: the cell after it is unshifted.
  ContentGame g;
  GameSpec spec;
  // The literal is split because a hex escape takes every hex digit that follows, so "\x5c1" would
  // be one escape. Cutting by bytes instead of characters would make the second cell "1 ", which
  // reads 1 and not 6.
  spec.rows = {"\x95\x5c" "1 6"};  // "表1" (no number: 0) then " 6"
  ASSERT_TRUE(g.Load(spec)) << g.err;
  EXPECT_EQ(g.s.TileMap.At(0, 0), 0);
  EXPECT_EQ(g.s.TileMap.At(0, 1), 6);
}

TEST(LoadGameMap, TilesComeFromTheirSheetCells) {
  ContentGame g;
  GameSpec spec;
  spec.rows = {Cells({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, -1})};
  ASSERT_TRUE(g.Load(spec)) << g.err;
  // Codes from 7 up, and -1, take cell code + 5: 7 gives 12, 13 gives 18, -1 gives 4. Codes 2, 3
  // and 6 take 12, 13 and 14. Empty, start, flyer and walker cells (0, 1, 4, 5) share the empty
  // cell 11, since enemies are not part of the level image.
  const std::vector<int> sheetCell = {11, 11, 12, 13, 11, 11, 14, 12, 13, 14, 15, 18, 4};
  for (int c = 0; c < 13; ++c)
    EXPECT_EQ(lv::SheetCellForCode(g.s.TileMap.At(0, c)), sheetCell[c]) << "code at column " << c;
  // The level image shows the tiles; sprite cell 4 has its block at (8, 8).
  const lv::Canvas& level = g.game.form.Picture2;
  // Column c starts at pixel c * 32, so column 2 is sampled at x = 65. The last pixel of column 10
  // is tested as well, to show that a tile fills its whole 32 by 32 square.
  EXPECT_EQ(level.Get(2 * 32 + 1, 1), lvtest::TestSheetColor(12));
  EXPECT_EQ(level.Get(9 * 32 + 1, 1), lvtest::TestSheetColor(14));
  EXPECT_EQ(level.Get(10 * 32 + 31, 31), lvtest::TestSheetColor(15));
  EXPECT_EQ(level.Get(12 * 32 + 8, 8), lvtest::TestSheetColor(4));
  EXPECT_EQ(level.Get(12 * 32 + 1, 1), 0u);
  // Decorations have no effect: one flyer, one walker.
  EXPECT_EQ(g.s.LastFlyer, 0);
  // The row has one 4 and one 5, so both last indexes are 0. Had the decoration codes 7 to 13 been
  // taken for enemies, these would be higher.
  EXPECT_EQ(g.s.LastWalker, 0);
}

TEST(LoadGameMap, TheStartIsTheLastStartCellInReadingOrder) {
  ContentGame g;
  GameSpec spec;
  // Each start cell replaces the one before it. The last in reading order is row 2, column 2, so
  // the start is at pixel (64, 64), though the first row has a start further to the right.
  spec.rows = {Cells({0, 0, 0, 1}), Cells({0, 1, 0, 0}), Cells({1, 0, 1, 0})};
  ASSERT_TRUE(g.Load(spec)) << g.err;
  EXPECT_EQ(g.s.StartX, 2 * 32);
  EXPECT_EQ(g.s.StartY, 2 * 32);
}

TEST(LoadGameMap, EnemiesAreNumberedInReadingOrder) {
  ContentGame g;
  GameSpec spec;
  // Flyers and walkers are numbered apart, row by row and from the left. Flyer 1 is the 4 at row
  // 1, column 0, hence home (0, 32); walker 1 is the 5 at row 1, column 2, hence home (64, 32).
  spec.rows = {Cells({5, 4, 0}), Cells({4, 0, 5})};
  ASSERT_TRUE(g.Load(spec)) << g.err;
  ASSERT_EQ(g.s.LastFlyer, 1);
  ASSERT_EQ(g.s.LastWalker, 1);
  EXPECT_EQ(g.s.FlyerHomeX[0], 32);
  EXPECT_EQ(g.s.FlyerHomeY[0], 0);
  EXPECT_EQ(g.s.FlyerHomeX[1], 0);
  EXPECT_EQ(g.s.FlyerHomeY[1], 32);
  EXPECT_EQ(g.s.WalkerHomeX[1], 64.0f);
  EXPECT_EQ(g.s.WalkerHomeY[1], 32.0f);
  EXPECT_EQ(g.s.FlyerAlive[1], 1);
  EXPECT_EQ(g.s.WalkerState[1], 1);
  // Two flyers fill slots 0 and 1; the slot after LastFlyer must not be marked alive.
  EXPECT_EQ(g.s.FlyerAlive[2], 0);
}

TEST(LoadGameMap, FiftyFlyersLoadAndFiftyOneFailWithNothingChanged) {
  ContentGame g;
  GameSpec fifty;
  fifty.rows = {Cells(std::vector<int>(25, 4)), Cells(std::vector<int>(25, 4))};
  ASSERT_TRUE(g.Load(fifty)) << g.err;
  EXPECT_EQ(g.s.LastFlyer, 49);

  // A fresh session shows that the failed load leaves the starting state as it was, down to the
  // window caption and a map with no rows.
  ContentGame h;
  GameSpec more = fifty;
  more.title = "More";
  more.rows.push_back(Cells({0, 0, 4}));
  EXPECT_FALSE(h.Load(more));
  EXPECT_EQ(h.s.GameLoaded, 0);
  EXPECT_EQ(h.s.GameTitle, "");
  EXPECT_EQ(h.s.LastFlyer, 0);
  EXPECT_EQ(h.s.TileMap.Rows(), 0);
  EXPECT_EQ(h.headless->caption, "Leapvista");
  // One line naming the file and the map row's line.
  const std::string path = (h.dir / "g" / "game.lvd").string();
  EXPECT_EQ(h.err, "leapvista: " + path + ":4: cell 3: more than 50 flyers\n");
}

TEST(LoadGameMap, HundredWalkersLoadAndTheHundredAndFirstFails) {
  ContentGame g;
  GameSpec spec;
  // Four rows of 25 make exactly 100 walkers, so the last index is 99. The fifth row added below
  // brings the 101st.
  spec.rows = std::vector<std::string>(4, Cells(std::vector<int>(25, 5)));
  ASSERT_TRUE(g.Load(spec)) << g.err;
  EXPECT_EQ(g.s.LastWalker, 99);
  spec.rows.push_back(Cells({5}));
  ContentGame h;
  EXPECT_FALSE(h.Load(spec));
  EXPECT_NE(h.err.find("more than 100 walkers"), std::string::npos) << h.err;
}

TEST(LoadGameMap, MapRowMissingFailsNamingTheLine) {
  ContentGame g;
  GameSpec spec;
  spec.rows = {Cells({0}), Cells({0})};
  auto path = lvtest::WriteGame(g.dir / "g", spec);
  std::string text = lvtest::ReadText(path);
  // Claim three rows: the third is missing.
  text.replace(text.find(",2,1,"), 5, ",3,1,");
  WriteRaw(path, text);
  EXPECT_FALSE(g.Load(path.string()));
  EXPECT_EQ(g.err, "leapvista: " + path.string() + ":4: map row 3 of 3 missing: the file ends\n");
}

TEST(LoadGameMap, AGameFileCutOffAnywhereFailsWithOneLineOrLoads) {
  // Reading in pieces drops what is read already: a file that ends inside a
  // line once made the end found so far point past the buffer.
  ContentGame g;
  namespace fs = std::filesystem;
  const fs::path from = fs::path(lvtest::SourceDir()) / "games" / "demo";
  const fs::path cut = g.dir / "cut";
  // The whole folder is copied so that the files the game names stay beside it, and the source
  // folder is left untouched while the copy is cut again and again.
  fs::copy(from, cut, fs::copy_options::recursive);
  const std::string whole = lvtest::ReadText(from / "demo.lvd");
  for (size_t n = 0; n < whole.size(); n += 5) {
    WriteRaw(cut / "demo.lvd", whole.substr(0, n));
    // A cut may still load, for instance when it falls after the last part the loader needs. What
    // is tested is that a failure is reported properly, not that every cut fails.
    if (g.Load((cut / "demo.lvd").string())) continue;
    // rfind from position 0 matches only at the start, so the message must open with the program's
    // name and the path. One session does every load, so the newline count below also needs err to
    // hold the latest load's message alone.
    EXPECT_EQ(g.err.rfind("leapvista: " + (cut / "demo.lvd").string() + ":", 0), 0u) << n << ": " << g.err;
    EXPECT_EQ(std::count(g.err.begin(), g.err.end(), '\n'), 1) << n << ": " << g.err;
  }
}

// Sizes: the width in 16 bits from the column count, cell positions in 16 bits.
struct SizeCase {
  int rows, cols;
  bool loads;
};
// A stable name: the test runner names each case by its printed value, and
// the padding bytes of the default print change from run to run.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.rows << "x" << c.cols; }
class LoadGameSize : public testing::TestWithParam<SizeCase> {};

TEST_P(LoadGameSize, LevelsUpToSixteenBitPixelPositionsLoad) {
  const SizeCase& k = GetParam();
  ContentGame g;
  GameSpec spec;
  // Each row has text for one cell whatever the column count. Further columns read 0, and with no
  // columns the cell is surplus and ignored.
  spec.rows = std::vector<std::string>(static_cast<size_t>(k.rows), Cells({2}));
  spec.columns = k.cols;
  EXPECT_EQ(g.Load(spec), k.loads) << g.err;
  if (k.loads) {
    EXPECT_EQ(g.game.form.Picture2->OuterWidth(), k.cols * 32 + 4);
    EXPECT_EQ(g.game.form.Picture2->OuterHeight(), k.rows * 32 + 4);
    EXPECT_EQ(g.game.form.Picture1->OuterWidth(), k.cols * 32 + 4);
    // A level with no columns loads too: LastCol is then -1 and the outer width is 4, the border
    // alone.
    EXPECT_EQ(g.s.LastCol, k.cols - 1);
  } else {
    EXPECT_EQ(g.s.GameLoaded, 0);
  }
}
// The limits differ by direction. 1024 columns make a width of 1024 * 32 = 32768, past the 16-bit
// maximum of 32767, while 1023 give 32736. For rows the position of the last one counts: row 1024
// starts at 1023 * 32 = 32736 and loads, row 1025 starts at 32768 and fails.
INSTANTIATE_TEST_SUITE_P(Sizes, LoadGameSize,
                         testing::Values(SizeCase{1, 1023, true}, SizeCase{1, 1024, false},
                                         SizeCase{1024, 1, true}, SizeCase{1025, 1, false},
                                         SizeCase{0, 3, true}, SizeCase{3, 0, true}));

TEST(LoadGameHeader, FieldsOverSeveralLinesReadAsOnOneLine) {
  ContentGame g;
  const auto dir = g.dir / "g";
  lvtest::WriteBmp24(dir / "sheet.bmp", lvtest::MakeTestSheet());
  // The comma inside the quotes does not split the title, and blanks before an opening quote are
  // skipped. The line break after "4,1," makes no empty field: the column count is the 2 on the
  // next line.
  WriteRaw(dir / "a.lvd",
           "\"Multi, line\"\r\n  \"note\",sheet.bmp\r\n1000\r\n4,1,\r\n2,jump.wav,stomp.wav\r\n"
           "clear.wav,miss.wav,null.mid\r\n" + Cells({1, 2}) + "\r\n");
  ASSERT_TRUE(g.Load((dir / "a.lvd").string())) << g.err;
  EXPECT_EQ(g.s.GameTitle, "Multi, line");
  EXPECT_EQ(g.s.SheetFile, "sheet.bmp");
  EXPECT_EQ(g.s.TimeLimit, 1000);
  EXPECT_EQ(g.s.WalkPeriod, 4);
  EXPECT_EQ(g.s.JumpSound, "jump.wav");
  // A name that means no tune is kept as written, whereas a real tune's name gets the game's
  // folder in front of it.
  EXPECT_EQ(g.s.MusicFile, "null.mid");
  EXPECT_EQ(g.s.TileMap.At(0, 1), 2);
  EXPECT_EQ(g.headless->caption, "Multi, line");
}

TEST(LoadGameHeader, TextAfterTheLastFieldAndAfterQuotesIsIgnored) {
  ContentGame g;
  const auto dir = g.dir / "g";
  lvtest::WriteBmp24(dir / "sheet.bmp", lvtest::MakeTestSheet());
  // Bare line feeds, spaces after unquoted fields, text after a closing
  // quote, a quote inside an unquoted field, and an extra header field.
  WriteRaw(dir / "a.lvd",
           "\"T\" junk,no\"te,sheet.bmp  ,1000,4,1,2,jump.wav,stomp.wav,clear.wav,miss.wav,null.mid,extra\n" +
               Cells({6, 2}) + "\n");
  ASSERT_TRUE(g.Load((dir / "a.lvd").string())) << g.err;
  EXPECT_EQ(g.s.GameTitle, "T");
  // A quote inside an unquoted field is dropped and the field goes on to the comma, so no"te reads
  // as note.
  EXPECT_EQ(g.s.GameNote, "note");
  EXPECT_EQ(g.s.SheetFile, "sheet.bmp");
  // The map starts on the line after the header's last needed field. If the rest of that line were
  // not skipped, "extra" would be read as the first map row.
  EXPECT_EQ(g.s.TileMap.At(0, 0), 6);
}

TEST(LoadGameHeader, NumbersRoundHalvesToEvenAndFailOutsideTheirType) {
  struct Case {
    std::string time;
    int want;  // -1: the load fails
  };
  // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Blanks inside a number are
  // skipped ("1 2" is 12), reading stops at the first other character, and text without digits is
  // 0. The last three cases sit at and just past the 16-bit limits.
  const std::vector<Case> cases = {{"2.5", 2}, {"3.5", 4}, {"-0.5", 0}, {"12abc", 12}, {"abc", 0},
                                   {"1 2", 12}, {"32767", 32767}, {"32768", -1}, {"-32769", -1}};
  for (const auto& k : cases) {
    ContentGame g;
    const auto dir = g.dir / "g";
    lvtest::WriteBmp24(dir / "sheet.bmp", lvtest::MakeTestSheet());
    WriteRaw(dir / "a.lvd", "T,n,sheet.bmp," + k.time + ",4,1,1,j,s,c,m,null.mid\r\n 2\r\n");
    bool ok = g.Load((dir / "a.lvd").string());
    if (k.want < 0) {
      EXPECT_FALSE(ok) << k.time;
      EXPECT_NE(g.err.find(":1: the time limit " + k.time + " is outside"), std::string::npos) << g.err;
    } else {
      ASSERT_TRUE(ok) << k.time << ": " << g.err;
      EXPECT_EQ(g.s.TimeLimit, k.want) << k.time;
    }
  }
}

TEST(LoadGameHeader, ARowCountThatIsNoNumberFails) {
  ContentGame g;
  const auto dir = g.dir / "g";
  lvtest::WriteBmp24(dir / "sheet.bmp", lvtest::MakeTestSheet());
  WriteRaw(dir / "a.lvd", "T,n,sheet.bmp,100,4,x,1,j,s,c,m,null.mid\r\n 2\r\n");
  EXPECT_FALSE(g.Load((dir / "a.lvd").string()));
  // Unlike the time limit, where "abc" passes as 0, a row count must be a number.
  EXPECT_NE(g.err.find(":1: the row count \"x\" is not a number"), std::string::npos) << g.err;
}

TEST(LoadGameText, TitlesAreDecodedFromTheCodePage) {
  ContentGame g;
  GameSpec spec;
  spec.title = "\x83\x51\x81\x5b\x83\x80";  // ゲーム in code page 932
  spec.rows = {Cells({1})};
  ASSERT_TRUE(g.Load(spec)) << g.err;
  // Six bytes become three characters. The decoded title is what both the state and the window
  // caption receive.
  EXPECT_EQ(g.s.GameTitle, "ゲーム");
  EXPECT_EQ(g.headless->caption, "ゲーム");
}

TEST(LoadGameText, BytesNotValidInTheCodePageFailTheLoad) {
  ContentGame g;
  GameSpec spec;
  spec.title = "ok\x85";  // a lead byte followed by the closing quote: no character
  spec.rows = {Cells({1})};
  EXPECT_FALSE(g.Load(spec));
  EXPECT_NE(g.err.find("game.lvd:1: text not valid in CP932"), std::string::npos) << g.err;
  EXPECT_EQ(g.s.GameLoaded, 0);
}

TEST(LoadGameText, AnotherCodePageCanBeChosen) {
  ContentGame g;
  // The code page must be set before the load, which decodes with it. Under CP932 the byte E9 is
  // the first half of a two-byte character, so this title would not read as "Café".
  g.game.env.codepage = "ISO-8859-1";
  GameSpec spec;
  spec.title = "Caf\xe9";
  spec.rows = {Cells({1})};
  ASSERT_TRUE(g.Load(spec)) << g.err;
  EXPECT_EQ(g.s.GameTitle, "Café");
}

TEST(LoadGameText, BytesAfterTheLastPartReadAreNeverLookedAt) {
  ContentGame g;
  GameSpec spec;
  spec.rows = {Cells({1})};
  // The two zeros select neither a custom look nor a skin, so nothing after that line is needed.
  // FF is no valid CP932 byte, and decoding the rest of the file would fail the load.
  spec.extras = "16\r\n0,0\r\n\xff\xff garbage\r\n";
  ASSERT_TRUE(g.Load(spec)) << g.err;
  EXPECT_EQ(g.s.HasExtras, lv::kOn);
}

TEST(LoadGameExtras, NoMarkerMeansDefaults) {
  // The marker must be exactly "16": with a trailing blank it does not count, and the style group
  // after it is ignored.
  for (const std::string extras : {"", "16 \r\n1,2\r\n", "x\r\n"}) {
    ContentGame g;
    // Values other than the defaults are set first, so the checks below prove that the load resets
    // them and does not merely leave them alone.
    g.s.MenuStyle = 1;
    g.s.MaxRun = 99;
    GameSpec spec;
    spec.rows = {Cells({1})};
    spec.extras = extras;
    ASSERT_TRUE(g.Load(spec)) << g.err;
    EXPECT_EQ(g.s.HasExtras, 0) << extras;
    EXPECT_EQ(g.s.MenuStyle, 0);
    EXPECT_EQ(g.s.MaxRun, 4);
    EXPECT_EQ(g.s.MaxFall, 10);
    EXPECT_EQ(g.s.JumpPower, 15);
    EXPECT_EQ(g.s.StompBounce, 10);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(g.s.Colors[i], lv::kDefaultColors[i]);
    EXPECT_EQ(g.game.form.Picture1->fillColor, lv::kDefaultColors[6]);
  }
}

TEST(LoadGameExtras, CustomLookReadsPalettePhysicsAndMenuSounds) {
  ContentGame g;
  GameSpec spec;
  spec.rows = {Cells({1})};
  spec.extras =
      "16\r\n1,1\r\n1,2,3\r\n4,5,6\r\n7,8,9\r\n10,11,12\r\n13,14,15\r\n16,17,18\r\n19,20,21\r\n"
      "5,11,16,12\r\ncur.wav,dec.wav\r\n";
  ASSERT_TRUE(g.Load(spec)) << g.err;
  EXPECT_EQ(g.s.HasExtras, lv::kOn);
  EXPECT_EQ(g.s.MenuStyle, 1);
  // Colours are packed with red in the low byte, then green, then blue: 1,2,3 becomes 1 + 512 +
  // 196608 = 197121. Colour 6 also becomes the fill colour of Picture1.
  EXPECT_EQ(g.s.Colors[0], 1 + 256 * 2 + 65536 * 3);
  EXPECT_EQ(g.s.Colors[6], 19 + 256 * 20 + 65536 * 21);
  EXPECT_EQ(g.game.form.Picture1->fillColor, static_cast<lv::Color>(19 + 256 * 20 + 65536 * 21));
  EXPECT_EQ(g.s.MaxRun, 5);
  EXPECT_EQ(g.s.MaxFall, 11);
  EXPECT_EQ(g.s.JumpPower, 16);
  EXPECT_EQ(g.s.StompBounce, 12);
  EXPECT_EQ(g.s.CursorSound, "cur.wav");
  EXPECT_EQ(g.s.DecideSound, "dec.wav");
}

TEST(LoadGameExtras, ABytePastTwoHundredFiftyFiveFails) {
  ContentGame g;
  GameSpec spec;
  spec.rows = {Cells({1})};
  spec.extras = "16\r\n1,0\r\n1,256,3\r\n";
  EXPECT_FALSE(g.Load(spec));
  EXPECT_NE(g.err.find("game.lvd:5: colour 0 green 256 is outside 0 to 255"), std::string::npos) << g.err;
}

TEST(LoadGameExtras, SkinFollowsTheStyleGroupWhenCustomLookIsZero) {
  ContentGame g;
  GameSpec spec;
  spec.rows = {Cells({1})};
  // With the first number 0 there are no colour, physics or sound lines, and the skin marker comes
  // straight after the style group.
  spec.extras = "16\r\n0,2\r\nSkin\r\n" + SkinLines();
  ASSERT_TRUE(g.Load(spec)) << g.err;
  EXPECT_EQ(g.s.MenuStyle, 2);
  EXPECT_EQ(g.s.MaxRun, 4);
  EXPECT_EQ(g.s.Colors[3], lv::kDefaultColors[3]);
  EXPECT_EQ(g.s.SkinParts[0].SrcX, 0);
  EXPECT_EQ(g.s.SkinParts[16].SrcX, 160);
  // A part's numbers are its index times ten plus the field's place: Height is the sixth field,
  // 160 + 5, and DstY of part 7 the fourth, 70 + 3.
  EXPECT_EQ(g.s.SkinParts[16].Height, 165);
  EXPECT_EQ(g.s.SkinParts[7].DstY, 73);
}

TEST(LoadGameExtras, ASkinMarkerInLowerCaseIsNoSkin) {
  ContentGame g;
  g.s.SkinParts[3].Width = 77;
  GameSpec spec;
  spec.rows = {Cells({1})};
  spec.extras = "16\r\n0,2\r\nskin\r\n" + SkinLines();
  ASSERT_TRUE(g.Load(spec)) << g.err;
  // The style asks for a skin, but without the exact marker it falls back to 0. The skin parts
  // keep what they held, so code that reads them must go by MenuStyle.
  EXPECT_EQ(g.s.MenuStyle, 0);
  EXPECT_EQ(g.s.SkinParts[3].Width, 77);
}

TEST(LoadGameExtras, TheFileEndingInsideTheBlockFails) {
  ContentGame g;
  GameSpec spec;
  spec.rows = {Cells({1})};
  spec.extras = "16\r\n0,2\r\nSkin\r\n1,2,3\r\n";
  EXPECT_FALSE(g.Load(spec));
  EXPECT_NE(g.err.find(":6: file ends before skin part 0 DstY"), std::string::npos) << g.err;
}

TEST(LoadGameTune, NullMidInAnyCaseMeansNoTune) {
  ContentGame g;
  // Music is on, so the silence checked below comes from the tune's name and not from the setting.
  g.s.MusicOn = lv::kOn;
  GameSpec spec;
  spec.rows = {Cells({1})};
  spec.music = "NULL.MID";
  ASSERT_TRUE(g.Load(spec)) << g.err;
  EXPECT_EQ(g.s.MusicReady, 0);
  EXPECT_TRUE(g.platform.log.mci.empty());
}

TEST(LoadGameTune, TheOpenSequenceClosesTheTuneOfAGameLoadedBefore) {
  ContentGame g;
  g.s.MusicOn = lv::kOn;
  GameSpec spec;
  spec.rows = {Cells({1})};
  spec.music = "Tune.mid";
  ASSERT_TRUE(g.Load(spec)) << g.err;
  const std::string folder = (g.dir / "g").string() + "/";
  EXPECT_EQ(g.s.GameFolder, folder);
  EXPECT_EQ(g.s.MusicFile, folder + "Tune.mid");
  EXPECT_EQ(g.s.MusicReady, lv::kOn);
  EXPECT_EQ(g.s.MusicLength, 5000);
  const std::vector<std::string> first = {"open \"" + folder + "Tune.mid\" alias MIDIFILE",
                                          "set MIDIFILE time format milliseconds", "status MIDIFILE length"};
  EXPECT_EQ(g.platform.log.mci, first);
  // Clearing the log leaves just the second load's commands: a close for the tune still open, then
  // the same three as before. The first load sent no close because nothing was open.
  g.platform.log.Clear();
  g.audio->length = "1234.5";
  ASSERT_TRUE(g.Load(spec, "h")) << g.err;
  ASSERT_EQ(g.platform.log.mci.size(), 4u);
  EXPECT_EQ(g.platform.log.mci[0], "close MIDIFILE");
  // 1234.5 lies halfway and goes to the even 1234.
  EXPECT_EQ(g.s.MusicLength, 1234);
}

TEST(LoadGameTune, WithMusicOffNothingIsSent) {
  ContentGame g;
  g.s.MusicOn = lv::kOff;
  // The flag is set beforehand to show that the load clears it even with music off, and without
  // sending a close.
  g.s.MusicReady = lv::kOn;
  GameSpec spec;
  spec.rows = {Cells({1})};
  spec.music = "tune.mid";
  ASSERT_TRUE(g.Load(spec)) << g.err;
  EXPECT_EQ(g.s.MusicReady, 0);
  EXPECT_TRUE(g.platform.log.mci.empty());
}

TEST(LoadGameSteps, TheMenuTileBecomesTheSheetsEmptyCell) {
  ContentGame g;
  g.s.MenuCursor = 3;
  GameSpec spec;
  spec.rows = {Cells({1})};
  ASSERT_TRUE(g.Load(spec)) << g.err;
  // The two pixels are opposite corners of the 32 by 32 tile at x = 32, so the whole tile was
  // copied from the empty cell.
  EXPECT_EQ(g.game.form.Picture4.Get(32, 0), lvtest::TestSheetColor(11));
  EXPECT_EQ(g.game.form.Picture4.Get(63, 31), lvtest::TestSheetColor(11));
  EXPECT_EQ(g.s.MenuCursor, 0);
  EXPECT_EQ(g.s.GameLoaded, 1);
}

TEST(LoadGamePath, QuotesAreUnwrappedAndAPathNeedsAFolder) {
  ContentGame g;
  GameSpec spec;
  spec.rows = {Cells({1})};
  auto path = lvtest::WriteGame(g.dir / "g", spec);
  ASSERT_TRUE(g.Load("\"" + path.string() + "\"")) << g.err;
  // The stored path has lost its quotes. The bare name below is refused before GameFile is set, so
  // that stays empty.
  EXPECT_EQ(g.s.GameFile, path.string());

  ContentGame h;
  EXPECT_FALSE(h.Load("game.lvd"));
  EXPECT_EQ(h.err, "leapvista: game.lvd: no folder in the path (write it as ./game.lvd)\n");
  EXPECT_EQ(h.s.GameFile, "");
}

TEST(LoadGamePath, BackslashesAndLetterCaseOfNamedFilesAreForgiven) {
  ContentGame g;
  GameSpec spec;
  spec.rows = {Cells({1})};
  spec.sheet = "GFX\\Sheet.BMP";
  // The test writes the sheet itself, under a lower-case folder and name, so the load succeeds
  // only if both parts of the path match without regard to case.
  spec.writeSheet = false;
  auto path = lvtest::WriteGame(g.dir / "g", spec);
  std::filesystem::create_directories(g.dir / "g" / "gfx");
  lvtest::WriteBmp24(g.dir / "g" / "gfx" / "sheet.bmp", lvtest::MakeTestSheet());
  ASSERT_TRUE(g.Load(path.string())) << g.err;
  EXPECT_EQ(g.game.form.Picture3.Width(), 800);
}

TEST(LoadGamePath, AMissingFileOrSheetFailsWithItsName) {
  ContentGame g;
  EXPECT_FALSE(g.Load((g.dir / "none.lvd").string()));
  EXPECT_EQ(g.err, "leapvista: " + (g.dir / "none.lvd").string() + ": cannot read the game file: No such file or directory\n");

  GameSpec spec;
  spec.rows = {Cells({1})};
  spec.writeSheet = false;
  EXPECT_FALSE(g.Load(spec));
  EXPECT_NE(g.err.find(": sheet picture " + (g.dir / "g").string() + "/sheet.bmp: "), std::string::npos) << g.err;
  EXPECT_EQ(std::count(g.err.begin(), g.err.end(), '\n'), 1);
}

TEST(LoadGameAllOrNothing, AFailedSecondLoadKeepsTheFirstGame) {
  ContentGame g;
  g.s.MusicOn = lv::kOn;
  GameSpec first;
  first.title = "First";
  first.rows = {Cells({1, 4, 5, 2})};
  first.music = "a.mid";
  first.extras = "16\r\n1,0\r\n1,2,3\r\n4,5,6\r\n7,8,9\r\n10,11,12\r\n13,14,15\r\n16,17,18\r\n19,20,21\r\n"
                 "5,11,16,12\r\ncur.wav,dec.wav\r\n";
  ASSERT_TRUE(g.Load(first)) << g.err;
  const lv::Color tile = g.game.form.Picture2->Get(3 * 32 + 1, 1);

  GameSpec second;
  second.title = "Second";
  // The 51 flyers fail the load in the map, after the header with its new title and tune has been
  // read. Nothing read up to then may show in the state.
  second.rows = {Cells({0, 0, 0, 0, 0, 1}), Cells(std::vector<int>(51, 4))};
  second.music = "b.mid";
  // The log is emptied here so that the last check proves the failed load sent neither a close nor
  // an open.
  g.platform.log.Clear();
  EXPECT_FALSE(g.Load(second, "h"));
  EXPECT_EQ(g.s.GameTitle, "First");
  EXPECT_EQ(g.s.GameFolder, (g.dir / "g").string() + "/");
  EXPECT_EQ(g.s.MusicFile, (g.dir / "g").string() + "/a.mid");
  EXPECT_EQ(g.s.LastCol, 3);
  EXPECT_EQ(g.s.TileMap.At(0, 3), 2);
  EXPECT_EQ(g.s.LastFlyer, 0);
  EXPECT_EQ(g.s.MaxRun, 5);
  EXPECT_EQ(g.s.CursorSound, "cur.wav");
  EXPECT_EQ(g.game.form.Picture2->OuterWidth(), 4 * 32 + 4);
  EXPECT_EQ(g.game.form.Picture2->Get(3 * 32 + 1, 1), tile);
  EXPECT_EQ(g.game.form.Picture1->fillColor, static_cast<lv::Color>(19 + 256 * 20 + 65536 * 21));
  EXPECT_EQ(g.headless->caption, "First");
  EXPECT_TRUE(g.platform.log.mci.empty());  // the first game's tune stays open
}

TEST(LoadGameDialog, AnEmptyPathAsksAndACancelChangesNothing) {
  ContentGame g;
  GameSpec spec;
  spec.rows = {Cells({1})};
  auto path = lvtest::WriteGame(g.dir / "g", spec);

  // This session's dialog has one answer to give; the session above just provides the folder that
  // holds the game file.
  ContentGame asks({path.string()});
  ASSERT_TRUE(asks.Load("")) << asks.err;
  EXPECT_EQ(asks.s.GameLoaded, 1);
  EXPECT_EQ(asks.s.GameFile, path.string());
  // No answer left: cancelled, nothing printed, nothing changed.
  asks.s.MenuCursor = 2;
  // Cancelling is not a failure: the load returns true with no message, and the cursor is not put
  // back to 0 as a real load would do.
  EXPECT_TRUE(asks.Load(""));
  EXPECT_EQ(asks.err, "");
  EXPECT_EQ(asks.s.MenuCursor, 2);
  EXPECT_EQ(lv::ChooseGameFile(asks.game), "");
}

}  // namespace
