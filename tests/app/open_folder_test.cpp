// SPDX-License-Identifier: MIT
// Where the open-file dialog starts: the last chosen game's folder, else
// the installed games, else the dialog's own choice.
#include "app/open_folder.h"

#include <gtest/gtest.h>

#include "support/session.h"

using namespace lvtest;
namespace fs = std::filesystem;

TEST(OpenFolder, StartsInTheLastGamesFolderElseTheFallback) {
  TempDir home, games, other;
  fs::path file = lv::OpenFolderFile(home.path);
  lv::OpenFolderMemory memory(file, games.path);
  EXPECT_EQ(memory.StartFolder(), games.path.string());  // nothing kept yet
  EXPECT_TRUE(memory.Chosen((other / "x.lvd").string()));
  EXPECT_EQ(ReadText(file), other.path.string() + "\n");
  EXPECT_EQ(memory.StartFolder(), other.path.string());
  EXPECT_EQ(lv::OpenFolderMemory(file, "").StartFolder(), other.path.string());

  struct Case {
    std::string kept, start;
  } cases[] = {
      {(other / "gone").string() + "\n", games.path.string()},  // removed since
      {"relative/folder\n", games.path.string()},
      {"", games.path.string()},
      {other.path.string() + "\ntrailing text", other.path.string()},
  };
  for (const auto& c : cases) {
    WriteText(file, c.kept);
    EXPECT_EQ(memory.StartFolder(), c.start) << c.kept;
  }
  fs::remove(file);
  EXPECT_EQ(lv::OpenFolderMemory(file, home / "none").StartFolder(), "");
}

TEST(OpenFolder, InstalledPlayersAndBuildTreesHaveTheirGames) {
  TempDir prefix;
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share/leapvista/games/demo");
  EXPECT_EQ(lv::InstalledGamesFolder((prefix / "bin/leapvista").string()), prefix / "share/leapvista/games");
  fs::create_directories(prefix / "bin/system");  // a build tree or a portable copy
  EXPECT_EQ(lv::InstalledGamesFolder((prefix / "bin/leapvista").string()), fs::path());
  // A build tree's games/ names the source's games.
  fs::create_directory_symlink(prefix / "share/leapvista/games", prefix / "bin/games");
  EXPECT_EQ(lv::InstalledGamesFolder((prefix / "bin/leapvista").string()),
            fs::weakly_canonical(prefix / "share/leapvista/games"));
}
