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

namespace {

class Answer : public lv::Dialogs {
 public:
  explicit Answer(std::string path) : path_(std::move(path)) {}
  std::string OpenFile(const std::string&, const std::string&, const std::string&) override { return path_; }

 private:
  std::string path_;
};

}  // namespace

// A chosen game's folder is kept when it can be, and a memory that cannot
// be written is said with its file and why; the choice goes through either way.
TEST(OpenFolder, TheMemorysWriteIsReportedWithItsFile) {
  TempDir home, games;
  WriteText(home / "plain", "a file, not a folder");
  const struct {
    fs::path memoryFile;
    bool kept;
  } cases[] = {
      {lv::OpenFolderFile(home.path), true},
      {home / "plain" / "open-folder.txt", false},
  };
  for (const auto& c : cases) {
    auto memory = std::make_shared<lv::OpenFolderMemory>(c.memoryFile, "");
    std::string file, what;
    bool told = false, ok = false;
    std::string problem;
    auto dialogs = lv::RememberOpenFolder(std::make_unique<Answer>((games / "g.lvd").string()), memory,
                                          [&](const std::string& f, const lv::Status& written, const std::string& w) {
                                            told = true;
                                            file = f;
                                            ok = written.ok();
                                            problem = written.ErrorText();
                                            what = w;
                                          });
    EXPECT_EQ(dialogs->OpenFile("t", "f", "*.lvd"), (games / "g.lvd").string());
    ASSERT_TRUE(told);
    EXPECT_EQ(file, c.memoryFile.string());
    EXPECT_EQ(ok, c.kept) << problem;
    EXPECT_EQ(what, c.memoryFile.string() + ": the folder of the game opened is not kept");
    if (!c.kept) {
      EXPECT_NE(problem.find("Not a directory"), std::string::npos) << problem;
    } else {
      EXPECT_EQ(memory->StartFolder(), games.path.string());
    }
  }
}
