// SPDX-License-Identifier: MIT
// The single-instance lock at start-up: a lock path that is no regular
// file, a player already running. Each ends before any file it was given is
// opened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/session.h"

using namespace lvtest;
namespace fs = std::filesystem;

// Whatever stands at the lock's path, two players never share a folder.
TEST(InstanceLock, APathThatIsNoRegularFileEndsThePlayer) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> plant;
  } cases[] = {
      {"folder", [](const fs::path& p) { fs::create_directory(p); }},
      {"fifo", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
      {"link to a file", [](const fs::path& p) { fs::create_symlink(p.parent_path() / "target", p); }},
      {"dangling link", [](const fs::path& p) { fs::create_symlink(p.parent_path() / "missing", p); }},
  };
  for (const auto& c : cases) {
    TempDir home, elsewhere;
    WriteDefaultSettings(home.path);
    WriteText(home / "target", "keep");
    c.plant(home / "leapvista.lock");
    auto r = RunPlayer({"--headless", "--home", home.path.string(), "--frames", "3", "--trace",
                        (elsewhere / "t.jsonl").string(), "--shots", (elsewhere / "shots").string()});
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.err, "leapvista: " + (home / "leapvista.lock").string() +
                         " is not a regular file: remove it, so that only one Leapvista runs on this folder\n")
        << c.name;
    EXPECT_TRUE(fs::is_empty(elsewhere.path)) << c.name;
    EXPECT_EQ(ReadText(home / "target"), "keep") << c.name;
    EXPECT_FALSE(fs::exists(home / "missing")) << c.name;
  }
}

// A lock file that cannot be opened for writing still locks: the second
// player finds it held.
TEST(InstanceLock, AReadOnlyLockFileStillKeepsASecondPlayerOut) {
  TempDir home, elsewhere;
  WriteDefaultSettings(home.path);
  auto lock = home / "leapvista.lock";
  WriteText(lock, "");
  fs::permissions(lock, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  int fd = open(lock.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  auto trace = elsewhere / "t.jsonl";
  WriteText(trace, "older trace\n");
  auto r = RunPlayer({"--headless", "--home", home.path.string(), "--frames", "3", "--trace", trace.string(),
                      "--record", (elsewhere / "r.txt").string(), "--shots", (elsewhere / "shots").string()});
  close(fd);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "leapvista: Leapvista is already running (it holds the lock " + lock.string() + ")\n");
  EXPECT_EQ(ReadText(trace), "older trace\n") << "the refused launch's trace is not truncated";
  EXPECT_FALSE(fs::exists(elsewhere / "r.txt"));
  EXPECT_FALSE(fs::exists(elsewhere / "shots"));

  // Not held: the read-only file is taken and the player runs.
  auto ok = RunPlayer({"--headless", "--home", home.path.string(), "--frames", "3", "--trace", trace.string()});
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(CountLines(ReadText(trace)), 3);
}
