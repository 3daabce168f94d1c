// SPDX-License-Identifier: MIT
// Path rules: the game's folder, quoted paths, names a game gives in any
// letter case or with "\", and save file names.
#include <gtest/gtest.h>

#include "base/paths.h"
#include "support/session.h"

namespace {

// Covers three kinds of path rule: splitting and unquoting plain strings, finding a file on disk
// whose name differs in case or separators, and turning a game's title into a save name. Only the
// lookup touches the disk, in a temporary folder. A final separator does not count when the folder
// is split off, so "/dir/" gives "/" and "/" gives nothing.
TEST(Paths, TheGameFolderEndsAtTheLastSeparatorBeforeTheFinalCharacter) {
  struct Case {
    std::string file;
    std::optional<std::string> folder;
  };
  const std::vector<Case> cases = {
      {"/home/u/g/game.lvd", "/home/u/g/"}, {"C:\\games\\a.lvd", "C:\\games\\"}, {"/a\\b/c.lvd", "/a\\b/"},
      {"./x.lvd", "./"},                    {"x.lvd", std::nullopt},           {"/dir/", "/"},
      {"/", std::nullopt},                  {"", std::nullopt},
  };
  for (const auto& k : cases) EXPECT_EQ(lv::GameFolderOf(k.file), k.folder) << k.file;
}

TEST(Paths, QuotesDropTheFirstAndTheLastCharacter) {
  EXPECT_EQ(lv::UnwrapQuotes("\"/a b/c.lvd\""), "/a b/c.lvd");
  // Once the text starts with a quote, its last character goes whatever it is, here the x.
  EXPECT_EQ(lv::UnwrapQuotes("\"/a/c.lvdx"), "/a/c.lvd");
  EXPECT_EQ(lv::UnwrapQuotes("/a/\"c\".lvd"), "/a/\"c\".lvd");
  // A lone quote is both the first and the last character, and must not be removed twice.
  EXPECT_EQ(lv::UnwrapQuotes("\""), "");
}

TEST(Paths, NamedFilesAreFoundOneLevelAtATimeWhateverTheirCase) {
  lvtest::TempDir dir;
  std::filesystem::create_directories(dir.path / "Data" / "snd");
  lvtest::WriteText(dir.path / "Data" / "snd" / "Jump.WAV", "x");
  lvtest::WriteText(dir.path / "exact.wav", "x");
  const std::string base = dir.path.string() + "/";
  EXPECT_EQ(lv::ResolveGameFile(base + "data\\SND\\jump.wav"), dir.path / "Data" / "snd" / "Jump.WAV");
  EXPECT_EQ(lv::ResolveGameFile(base + "DATA/snd/JUMP.wav"), dir.path / "Data" / "snd" / "Jump.WAV");
  EXPECT_EQ(lv::ResolveGameFile(base + "exact.wav"), base + "exact.wav");
  // Nothing matches: the path with "/" separators, for the error message.
  EXPECT_EQ(lv::ResolveGameFile(base + "data\\none.wav"), base + "data/none.wav");
}

TEST(Paths, OfSeveralCaseVariantsTheFirstInNameOrderIsTaken) {
  lvtest::TempDir dir;
  lvtest::WriteText(dir.path / "b.WAV", "1");
  // Neither name matches "b.wav" exactly. Capital B sorts before small b, so the choice does not
  // depend on the order in which the folder is listed.
  lvtest::WriteText(dir.path / "B.wav", "2");
  EXPECT_EQ(lv::ResolveGameFile(dir.path.string() + "/b.wav"), dir.path / "B.wav");
}

TEST(Paths, SaveNamesRefuseTitlesThatLeaveTheFolder) {
  EXPECT_EQ(lv::SaveFileName("Game 1"), "Game 1.sav");
  EXPECT_EQ(lv::SaveFileName("ゲーム"), "ゲーム.sav");
  EXPECT_EQ(lv::SaveFileName(""), ".sav");
  // The explicit length 3 keeps the zero byte inside the string; without it the title would end
  // after "a" and be accepted.
  for (const std::string& t : std::vector<std::string>{"a/b", "a\\b", "c:", std::string("a\0b", 3)}) EXPECT_EQ(lv::SaveFileName(t), std::nullopt);
  EXPECT_TRUE(lv::IsHiddenName(".sav"));
  EXPECT_FALSE(lv::IsHiddenName("a.sav"));
}

}  // namespace
