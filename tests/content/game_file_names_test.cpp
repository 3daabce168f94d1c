// SPDX-License-Identifier: MIT
// What a game file names, read by the load's own reader: the page fetches
// a game's files by these names and the site lists the titles by them.
#include "content/game_file_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/session.h"

namespace {

using lvtest::GameSpec;

std::vector<std::string> Names(const lv::GameFileNames& n) {
  std::vector<std::string> out;
  for (const auto& f : n.files) out.push_back(f.name);
  return out;
}

const std::string kColours = "1,2,3\r\n4,5,6\r\n7,8,9\r\n10,11,12\r\n13,14,15\r\n16,17,18\r\n19,20,21\r\n";

TEST(GameFileNames, EveryKindOfFileInReadingOrder) {
  lvtest::TempDir dir;
  GameSpec g;
  g.title = "\x82\xbb\x82\xe7";  // "そら" in CP932
  g.sheet = "pics\\sheet.bmp";
  g.music = "tune.mid";
  g.rows = {lvtest::Cells({0, 0})};
  g.extras = "16\r\n1,0\r\n" + kColours + "4,10,15,10\r\ncur.wav,dec.wav\r\n";
  auto path = lvtest::WriteGame(dir.path, g);
  lv::GameFileNames n = lv::ReadGameFileNames(path.string());
  EXPECT_EQ(n.title, "そら");
  EXPECT_EQ(Names(n), (std::vector<std::string>{"pics\\sheet.bmp", "jump.wav", "stomp.wav", "clear.wav", "miss.wav",
                                                "tune.mid", "cur.wav", "dec.wav"}));
  EXPECT_EQ(n.files[5].what, "the music file");
  EXPECT_TRUE(n.read) << n.read.ErrorText();
}

TEST(GameFileNames, AFileThatStopsEarlyGivesWhatCameBefore) {
  lvtest::TempDir dir;
  GameSpec g;
  g.rows = {lvtest::Cells({0, 0})};
  g.extras = "16\r\n1,0\r\n1,2,300\r\n";  // a colour out of range, before the menu sounds
  lv::GameFileNames n = lv::ReadGameFileNames(lvtest::WriteGame(dir.path, g).string());
  EXPECT_EQ(n.title, "Test");
  // The tune "null.mid" names no file.
  EXPECT_EQ(Names(n), (std::vector<std::string>{"sheet.bmp", "jump.wav", "stomp.wav", "clear.wav", "miss.wav"}));
  ASSERT_FALSE(n.read);
  EXPECT_NE(n.read.problem().Line().find("300"), std::string::npos) << n.read.problem().Line();

  lv::GameFileNames none = lv::ReadGameFileNames((dir / "missing.lvd").string());
  EXPECT_TRUE(none.files.empty());
  EXPECT_EQ(none.title, "");
  ASSERT_FALSE(none.read);
  EXPECT_NE(none.read.problem().Line().find("missing.lvd: cannot read the game file"), std::string::npos)
      << none.read.problem().Line();
}

}  // namespace
