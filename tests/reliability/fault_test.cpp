// SPDX-License-Identifier: MIT
// Faults of the world around the player: folders it cannot write, a full
// disk, missing and damaged files, and a process killed in the middle of a
// save. The program must run on, and a save on disk is always whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include "support/fixtures.h"
#include "support/paths.h"
#include "support/session.h"

using namespace lvtest;
namespace fs = std::filesystem;

namespace {

const std::string kBadSave = "セーブデータが不正です。";

// A small tmpfs of its own (only root may mount one); unmounted at the end.
struct Tmpfs {
  explicit Tmpfs(const std::string& size) {
    if (::geteuid() != 0) return;
    std::string cmd = "mount -t tmpfs -o size=" + size;
    cmd += " tmpfs '";
    cmd += dir.path.string();
    cmd += "' 2>/dev/null";
    mounted = std::system(cmd.c_str()) == 0;
  }
  ~Tmpfs() {
    if (!mounted) return;
    std::string cmd = "umount '";
    cmd += dir.path.string();
    cmd += "'";
    if (std::system(cmd.c_str()) != 0) {
    }
  }
  bool ReadOnly() {
    std::string cmd = "mount -o remount,ro '";
    cmd += dir.path.string();
    cmd += "' 2>/dev/null";
    return std::system(cmd.c_str()) == 0;
  }
  TempDir dir;
  bool mounted = false;
};


// A whole save of this title: the layout, nothing missing, nothing after.
bool WholeSave(const std::string& bytes, const std::string& title) {
  if (bytes.size() != 16 + title.size()) return false;
  auto at = [&](size_t i) {
    return static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8;
  };
  size_t n = title.size();
  return at(0) == 8 && static_cast<size_t>(at(2)) == n && bytes.compare(4, n, title) == 0 && at(4 + n) == 2 &&
         at(8 + n) == 2 && at(12 + n) == 2;
}

// A walled room wide enough to walk right in; the hero starts at column 2.
fs::path RoomGame(const fs::path& dir, const std::string& title) {
  GameSpec spec;
  spec.title = title;
  spec.rows = {Cells({2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}), Cells({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}),
               Cells({2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2}), Cells({2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2})};
  return WriteGame(dir, spec);
}

// "Start" in frame 110, play from 112; the save key and Right held from 120
// to 139, then Right alone.
const std::string kSaveScript = "110 Space\n111\n120 R Right\n140 Right\n160\n";

long long HeroX(const SessionResult& r, int f) {
  return r.trace.at(static_cast<size_t>(f - 100))["hero"][0].Int();
}

// While the save key is held and the save cannot be written, each play
// frame stops at the save: the hero stands still and no notice shows. Once
// the key is up, play goes on.
void ExpectSaveFramesStop(const SessionResult& r) {
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.trace.size(), 70u) << r.err;
  ASSERT_EQ(r.trace[112 - 100]["call"].Int(), 3) << r.err;
  long long x = HeroX(r, 120);
  for (int f = 120; f < 140; ++f) {
    const Json& t = r.trace[static_cast<size_t>(f - 100)];
    EXPECT_TRUE(t.Has("fail")) << "frame " << f;
    EXPECT_EQ(HeroX(r, f), x) << "frame " << f;
    EXPECT_LE(t["notice"].Int(), f) << "frame " << f;
  }
  EXPECT_GT(HeroX(r, 160), x) << "play goes on after the key";
  EXPECT_FALSE(r.trace[150 - 100].Has("fail"));
}

std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) names.push_back(e.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(FaultFolder, ReadOnlyProgramFolderRunsOnAndTheSaveKeyStopsItsFrame) {
  TempDir games;
  auto game = RoomGame(games.path, "Ro");
  Tmpfs fsys("1m");
  TempDir plain;
  fs::path home = fsys.mounted ? fsys.dir.path : plain.path;
  if (::geteuid() == 0 && !fsys.mounted) GTEST_SKIP() << "running as root without mount: no read-only folder";
  WriteDefaultSettings(home);
  const std::string old = SaveBytes("Ro", 40, 50, 600);
  WriteText(home / "Ro.sav", old);
  const std::string settings = ReadText(home / "system/config.dat");
  if (fsys.mounted) {
    ASSERT_TRUE(fsys.ReadOnly());
  } else {
    fs::permissions(home / "system", fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(home, fs::perms::owner_read | fs::perms::owner_exec);
  }
  auto before = Listing(home);
  auto r = RunHeadless(home, {"--seed", "3", "--frames", "70", game.string()}, kSaveScript);
  if (!fsys.mounted) {
    fs::permissions(home, fs::perms::owner_all);
    fs::permissions(home / "system", fs::perms::owner_all);
  }
  ExpectSaveFramesStop(r);
  EXPECT_EQ(ReadText(home / "Ro.sav"), old);
  EXPECT_EQ(ReadText(home / "system/config.dat"), settings);
  EXPECT_EQ(Listing(home), before) << "nothing written, nothing left behind";
}

TEST(FaultFolder, FullDiskKeepsTheOldSaveAndTheOldSettings) {
  if (::geteuid() != 0) GTEST_SKIP() << "a full disk needs a small tmpfs, which only root may mount";
  Tmpfs fsys("256k");
  if (!fsys.mounted) GTEST_SKIP() << "mount refused: no small tmpfs to fill";
  TempDir games;
  auto game = RoomGame(games.path, "Full");
  const fs::path& home = fsys.dir.path;
  WriteDefaultSettings(home);
  const std::string old = SaveBytes("Full", 40, 50, 600);
  WriteText(home / "Full.sav", old);
  const std::string settings = ReadText(home / "system/config.dat");
  {
    // Fill every free block.
    int fd = ::open((home / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ASSERT_EQ(errno, ENOSPC);
    ::close(fd);
  }
  auto r = RunHeadless(home, {"--seed", "3", "--frames", "70", game.string()}, kSaveScript);
  ExpectSaveFramesStop(r);
  EXPECT_EQ(ReadText(home / "Full.sav"), old);
  EXPECT_EQ(ReadText(home / "system/config.dat"), settings) << "the settings at close could not be written";
  for (const auto& e : fs::directory_iterator(home))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << "left over: " << e.path();
}

// Start-up with something wrong in the program's folder or the game's: the
// program shows the title menu, takes keys and ends normally.
TEST(FaultFolder, MissingAndDamagedFilesLeaveAWorkingTitleMenu) {
  struct Case {
    const char* name;
    bool settings;      // write the default settings first
    bool settingsDir;   // config.dat is a folder
    const char* sheet;  // "" no sheet, else its bytes
    bool loaded;
  } cases[] = {
      {"missing system folder", false, false, nullptr, false},
      {"settings file is a folder", false, true, nullptr, false},
      {"missing sheet", true, false, "", false},
      {"corrupt sheet", true, false, "BM\x36\x00\x00\x00garbage that is no picture", false},
      {"good game", true, false, nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home, games;
    if (c.settings) WriteDefaultSettings(home.path);
    if (c.settingsDir) fs::create_directories(home / "system/config.dat");
    GameSpec spec;
    spec.rows = {Cells({2, 2, 2}), Cells({2, 1, 2}), Cells({2, 2, 2})};
    if (c.sheet) spec.writeSheet = false;
    auto game = WriteGame(games.path, spec);
    if (c.sheet && *c.sheet) WriteText(games / "sheet.bmp", c.sheet);
    auto r = RunHeadless(home.path, {"--frames", "40", game.string()},
                         "100 Down\n105\n110 Space\n111\n120 Down\n125 Space\n126\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.trace.size(), 40u) << r.err;
    EXPECT_EQ(r.trace[0]["loaded"].Int(), c.loaded ? 1 : 0) << r.err;
    if (c.sheet) {
      EXPECT_NE(r.err.find("sheet.bmp"), std::string::npos) << r.err;
    }
    if (c.settingsDir) {
      EXPECT_TRUE(fs::is_directory(home / "system/config.dat")) << "the folder is left alone";
    } else {
      EXPECT_EQ(ReadText(home / "system/config.dat"), "#TRUE#,#TRUE#,32,88,37,39,40,38,81,82\r\n");
    }
  }
}

// A save cut short anywhere is refused with the warning; the stage starts
// all the same. The whole file resumes where it says.
TEST(FaultSave, ATruncatedSaveWarnsAndPlayBegins) {
  TempDir games;
  auto game = RoomGame(games.path, "Tr");
  const std::string whole = SaveBytes("Tr", 160, 64, 700);
  for (size_t len = 0; len <= whole.size(); ++len) {
    SCOPED_TRACE("length " + std::to_string(len));
    TempDir home;
    WriteDefaultSettings(home.path);
    WriteText(home / "Tr.sav", whole.substr(0, len));
    auto r = RunHeadless(home.path, {"--frames", "20", game.string()}, "110 Down\n111\n112 Space\n113\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.trace.size(), 20u) << r.err;
    const Json& act = r.trace[13];  // the decide key acts on its release
    EXPECT_EQ(act["scene"].Int(), 3);
    bool ok = len == whole.size();
    ASSERT_EQ(act["boxes"].size(), ok ? 0u : 1u);
    if (!ok) {
      EXPECT_EQ(act["boxes"][0].text, kBadSave);
    } else {
      EXPECT_EQ(act["hero"][0].Int(), 160);
      EXPECT_EQ(act["hero"][1].Int(), 64);
      EXPECT_EQ(act["time"].Int(), 700);
    }
    EXPECT_EQ(ReadText(home / "Tr.sav"), whole.substr(0, len)) << "reading never changes the file";
  }
}

// The real program, killed at random moments while the save key is held
// (the hero walking, so every write differs): the save file is always the
// old one or a new whole one. 200 kills in four parts of 50, each with its
// own folders and timings, that ctest can run side by side.
class AtomicSaveKills : public testing::TestWithParam<int> {};

TEST_P(AtomicSaveKills, WhileTheSaveKeyIsHeldLeaveAWholeSave) {
  TempDir home, games, work;
  auto game = RoomGame(games.path, "Kill");
  WriteDefaultSettings(home.path);
  const std::string old = SaveBytes("Kill", 40, 50, 600);
  WriteText(work / "keys.txt", "110 Space\n111\n112 R Right\n");
  auto spawn = [&] {
    pid_t pid = ::fork();
    if (pid == 0) {
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      std::string h = home.path.string(), in = (work / "keys.txt").string(), g = game.string();
      const char* argv[] = {lvtest::PlayerExe(), "--headless", "--home",   h.c_str(), "--frames",
                            "100000000",         "--input",    in.c_str(), g.c_str(), nullptr};
      ::execv(lvtest::PlayerExe(), const_cast<char* const*>(argv));
      ::_exit(127);
    }
    return pid;
  };
  // How long start-up takes here (a sanitizer build is slower): the time
  // until the first new save, so the kills spread over start-up and saving.
  using Clock = std::chrono::steady_clock;
  WriteText(home / "Kill.sav", old);
  auto t0 = Clock::now();
  pid_t probe = spawn();
  ASSERT_GE(probe, 0);
  while (ReadText(home / "Kill.sav") == old && Clock::now() - t0 < std::chrono::seconds(20))
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  int firstSave =
      static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count());
  ::kill(probe, SIGKILL);
  ::waitpid(probe, nullptr, 0);
  ASSERT_NE(ReadText(home / "Kill.sav"), old) << "the save key never saved";

  std::mt19937 rng(20240 + GetParam());
  int kills = 0, newer = 0, bad = 0, execRetries = 0;
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    WriteText(home / "Kill.sav", old);
    pid_t pid = spawn();
    ASSERT_GE(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(
        std::uniform_int_distribution<int>(firstSave / 2, firstSave + 100000)(rng)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127 && ++execRetries < 20) {
      // The program could not be started (being relinked by a build): again.
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      --i;
      continue;
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << "the program ended on its own: " << status;
    ++kills;
    std::string now = ReadText(home / "Kill.sav");
    if (!WholeSave(now, "Kill")) {
      ++bad;
      ADD_FAILURE() << "kill " << i << ": save of " << now.size() << " bytes";
    } else if (now != old) {
      ++newer;
      seen.insert(now);
    }
  }
  std::printf(
      "first save after %d us; %d kills, %d with a newer save (%zu different), %d truncated or corrupt\n",
      firstSave, kills, newer, seen.size(), bad);
  EXPECT_EQ(bad, 0);
  EXPECT_GT(newer, 5) << "too few kills landed while the key was saving";
  // Writes cut short leave at most one stray temporary file, not one a kill.
  int strays = 0;
  for (const auto& e : fs::directory_iterator(home.path))
    strays += e.path().filename().string().find(".tmp") != std::string::npos;
  EXPECT_LE(strays, 1);
}

INSTANTIATE_TEST_SUITE_P(AtomicSave, AtomicSaveKills, testing::Range(0, 4));
