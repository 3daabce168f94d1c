// SPDX-License-Identifier: MIT
// Whole headless sessions through the spine: start-up, the frame loop, the
// settings file, close requests, the command line and the trace.
#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/menu_shots.h"
#include "support/paths.h"
#include "support/session.h"

using namespace lvtest;

namespace {

// Compared byte for byte with the file, so the field order, the missing spaces and the closing
// CRLF all count.
const std::string kDefaultLine = "#TRUE#,#TRUE#,32,88,37,39,40,38,81,82\r\n";

using SettingsWrites = SettingsWriteCounter;

}  // namespace

// The home starts empty, so the settings read at the end can only come from the session itself.
TEST(Spine, FiveFramesWriteFiveLinesAndTheDefaultSettings) {
  TempDir home;
  auto r = RunHeadless(home.path, {"--frames", "5"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.trace.size(), 5u);
  // The columns in the order they must appear. The count is compared too, so a column added to the
  // trace has to be added here as well.
  const char* keys[] = {"f", "call", "scene", "hero", "time", "cursor", "sound", "music", "loaded",
                        "flyers", "walkers", "gate", "end", "notice", "waves", "mci", "boxes"};
  for (size_t i = 0; i < 5; ++i) {
    const Json& t = r.trace[i];
    EXPECT_EQ(t["f"].Int(), static_cast<long long>(i));
    EXPECT_EQ(t["call"].Int(), 1);
    EXPECT_EQ(t["scene"].Int(), 1);
    // Stops the test on a different count, because the loop below indexes t.order by the positions
    // of keys.
    ASSERT_EQ(t.order.size(), std::size(keys)) << r.lines[i];
    for (size_t k = 0; k < std::size(keys); ++k) EXPECT_EQ(t.order[k], keys[k]);
    EXPECT_EQ(t["hero"].size(), 9u);
    EXPECT_EQ(t["sound"].Int(), -1);
    EXPECT_EQ(t["gate"]["pause"].Int(), 10);  // no scene here resets the pause key
    EXPECT_EQ(t["flyers"].size(), 0u);
  }
  EXPECT_EQ(ReadText(home / "system/config.dat"), kDefaultLine);
}

// The file holds one field, with no comma and no line end. It lands in the first setting, so sound
// reads 0, while music takes its default and reads -1, the trace's value for #TRUE#.
TEST(Spine, ShortSettingsFileStartsWithItsFieldsAndWritesTheRestAsDefaults) {
  TempDir home;
  WriteText(home / "system/config.dat", "#FALSE#");
  auto r = RunHeadless(home.path, {"--frames", "2"});
  ASSERT_EQ(r.trace.size(), 2u);
  EXPECT_EQ(r.trace[0]["sound"].Int(), 0);
  EXPECT_EQ(r.trace[0]["music"].Int(), -1);
  EXPECT_EQ(ReadText(home / "system/config.dat"), "#FALSE#,#TRUE#,32,88,37,39,40,38,81,82\r\n");
}

// Five fields differ from the defaults: music is off, and 65, 66, 67 and 68 stand where 32, 40, 38
// and 81 would. The session must read music as 0 and write the codes back unchanged.
TEST(Spine, KeyCodesFromTheSettingsFileDriveTheGateColumns) {
  TempDir home;
  WriteText(home / "system/config.dat", "#TRUE#,#FALSE#,65,88,37,39,66,67,68,82\r\n");
  auto r = RunHeadless(home.path, {"--frames", "1"});
  ASSERT_EQ(r.trace.size(), 1u);
  EXPECT_EQ(r.trace[0]["music"].Int(), 0);
  EXPECT_EQ(ReadText(home / "system/config.dat"), "#TRUE#,#FALSE#,65,88,37,39,66,67,68,82\r\n");
}

TEST(Spine, CloseRequestEndsThePassAndWritesTheSettingsTwice) {
  TempDir home;
  WriteDefaultSettings(home.path);
  // Made after the default file is in place, so that the test's own write comes before the
  // counting.
  SettingsWrites writes(home.path);
  auto r = RunHeadless(home.path, {}, "3 !close\n");
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.trace.size(), 3u);  // frames 0, 1, 2; the close pass writes no line
  EXPECT_EQ(r.trace.back()["f"].Int(), 2);
  EXPECT_EQ(writes.Count(), 2);
  EXPECT_EQ(ReadText(home / "system/config.dat"), kDefaultLine);
}

// With a limit of 0 the close comes before any frame is traced, yet both settings writes still
// take place.
TEST(Spine, FramesOptionClosesLikeTheCloseButton) {
  TempDir home;
  SettingsWrites writes(home.path);
  auto r = RunHeadless(home.path, {"--frames", "0"});
  EXPECT_EQ(r.trace.size(), 0u);
  EXPECT_EQ(writes.Count(), 2);
}

TEST(Spine, MissingSystemFolderIsCreatedAtClose) {
  TempDir home;
  auto r = RunHeadless(home.path, {"--frames", "1"});
  EXPECT_EQ(ReadText(home / "system/config.dat"), kDefaultLine);
}

// The settings file is written first because a command line is ignored without one. The frame
// count starting at 0 shows that the switch is not taken for a game path, which would start it at
// 100.
TEST(Spine, DevelopShowsItsBoxBeforeTheFirstFrameAndRunsAsWithoutCommandLine) {
  TempDir home;
  WriteDefaultSettings(home.path);
  auto r = RunHeadless(home.path, {"--frames", "2", "/develop"});
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("message box: Leapvista: 開発者向けモードで起動しています。\n"), std::string::npos) << r.err;
  ASSERT_EQ(r.trace.size(), 2u);
  EXPECT_EQ(r.trace[0]["f"].Int(), 0);
  EXPECT_EQ(r.trace[0]["boxes"].size(), 0u);  // start-up is in no line
}

// Scene 1 and the lack of a message box are common to all the cases. What tells them apart is the
// first frame number: 100 when the arguments were taken as a game to load, 0 when they were
// ignored.
TEST(Spine, CommandLineFormsAreToldApartExactly) {
  struct Case {
    std::vector<std::string> args;
    bool settings;
    long long firstFrame;
  } cases[] = {
      {{"/DEVELOP"}, true, 100},                 // a game path, not the switch
      {{"no/such/game.lvd"}, true, 100},         // a failed load still starts at 100
      {{"no/such/game.lvd"}, false, 0},          // without a settings file the line is ignored
      {{"two", "words"}, true, 100},
  };
  for (const auto& c : cases) {
    TempDir home;
    if (c.settings) WriteDefaultSettings(home.path);
    std::vector<std::string> args = {"--frames", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = RunHeadless(home.path, args);
    ASSERT_EQ(r.trace.size(), 1u) << c.args[0];
    EXPECT_EQ(r.trace[0]["f"].Int(), c.firstFrame) << c.args[0];
    EXPECT_EQ(r.trace[0]["scene"].Int(), 1);
    EXPECT_EQ(r.err.find("message box"), std::string::npos);
  }
}

// The list mixes a single frame with a range that includes both ends: "3,8-9" gives frames 3, 8
// and 9. File names are the frame number padded to six digits.
TEST(Spine, ShotsAreWrittenForTheChosenFrames) {
  TempDir home, shots;
  auto r = RunHeadless(home.path, {"--frames", "12", "--shots", shots.path.string(), "--shot-frames", "3,8-9"});
  ASSERT_EQ(r.trace.size(), 12u);
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(shots.path)) names.push_back(e.path().filename().string());
  // A directory iterator gives no fixed order, so the names are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"000003.png", "000008.png", "000009.png"}));
  SDL_Surface* s = IMG_Load((shots / "000003.png").c_str());
  ASSERT_NE(s, nullptr) << IMG_GetError();
  EXPECT_EQ(s->w, 224);
  EXPECT_EQ(s->h, 224);
  EXPECT_EQ(s->format->BitsPerPixel, 24);
  SDL_FreeSurface(s);
}

TEST(Spine, BadOptionsAndScriptsExitWithStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string script;
    std::string message;
  } cases[] = {
      {{"--no-such-option"}, "", "unknown option --no-such-option"},
      {{"--frames"}, "", "--frames needs a value"},
      {{"--frames", "x"}, "", "bad number"},
      {{}, "10 Space\n5 Left\n", "input.txt:2: frame 5 comes after frame 10"},
      {{}, "10 Spacebar\n", "input.txt:1: unknown key \"Spacebar\""},
      {{}, "# fine\n\nten Space\n", "input.txt:3: expected a frame number"},
      {{}, "1 !blink\n", "input.txt:1: unknown event"},
  };
  for (const auto& c : cases) {
    TempDir home;
    auto r = RunHeadless(home.path, c.args, c.script);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.trace.empty());
    EXPECT_FALSE(std::filesystem::exists(home / "system/config.dat")) << "nothing written before the first frame";
  }
}

// The second run finds the settings file that the first one left. It holds the defaults the first
// run started from, so both begin alike.
TEST(Spine, SameSeedAndScriptGiveTheSameTraceByteForByte) {
  TempDir a;  // one home: its path is in the trace's wave paths
  auto r1 = RunHeadless(a.path, {"--frames", "30", "--seed", "7"}, "5 Down\n9\n12 Space\n14\n");
  auto r2 = RunHeadless(a.path, {"--frames", "30", "--seed", "7"}, "5 Down\n9\n12 Space\n14\n");
  EXPECT_EQ(r1.lines, r2.lines);
}

namespace {

// Starts a program without waiting for it, its output discarded; the caller has to reap the
// returned pid. execv does not search PATH, so args[0] must be a path. If it fails, the child
// leaves through _exit, which skips the exit handlers and buffered output copied from the test
// process, and 127 reports the failure.
pid_t Spawn(const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Blocks until the child ends and reaps it. A child killed by a signal gives -1, which no exit
// status can equal.
int WaitExit(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(Spine, SecondInstanceEndsAtOnceAndTouchesNothing) {
  TempDir home;
  WriteText(home / "system/config.dat", "#FALSE#,#TRUE#,32,88,37,39,40,38,81,82\r\n");
  // The first instance runs about five seconds in real time: long enough
  // that a second one started under a sanitizer on a loaded machine still
  // finds it running.
  pid_t first = Spawn(
      {lvtest::PlayerExe(), "--headless", "--realtime", "--home", home.path.string(), "--frames", "200"});
  // Wait until it holds the lock.
  auto lockPath = home / "leapvista.lock";
  bool held = false;
  // The probe tries to take the lock itself without blocking: a refusal means the first instance
  // holds it. Opening without O_CREAT fails until the player has made the file, which counts as
  // not held yet. A lock won by the probe is given back at once, so that the first instance can
  // take it. 200 tries with 5 ms pauses allow at least a second.
  for (int i = 0; i < 200 && !held; ++i) {
    int fd = open(lockPath.c_str(), O_RDWR);
    if (fd >= 0) {
      held = flock(fd, LOCK_EX | LOCK_NB) != 0;
      if (!held) flock(fd, LOCK_UN);
      close(fd);
    }
    if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(held) << "the first instance never took the lock";
  // Read while the first instance runs and compared again before it is waited for, because its own
  // close writes the settings and would change the time.
  auto before = std::filesystem::last_write_time(home / "system/config.dat");
  auto t0 = std::chrono::steady_clock::now();
  pid_t second = Spawn({lvtest::PlayerExe(), "--headless", "--home", home.path.string(), "--frames", "5",
                        "--trace", (home / "second.jsonl").string()});
  EXPECT_EQ(WaitExit(second), 0);
  auto took = std::chrono::steady_clock::now() - t0;
  // At once: while the first still runs, and far sooner than its session.
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child is still running. The child is then not
  // reaped, which leaves its exit status for the last check.
  EXPECT_EQ(waitpid(first, &status, WNOHANG), 0) << "the first instance ended before the second";
  EXPECT_LT(took, std::chrono::seconds(3));
  // The second instance may leave no trace file or an empty one; a single traced frame would fail
  // this.
  EXPECT_FALSE(std::filesystem::exists(home / "second.jsonl") &&
               std::filesystem::file_size(home / "second.jsonl") > 0);
  EXPECT_EQ(std::filesystem::last_write_time(home / "system/config.dat"), before);
  EXPECT_EQ(WaitExit(first), 0);
}

// Both folders lose their write permission, so no new file, such as the lock, can be created in
// them. The session must still run all its frames and end with status 0.
TEST(Spine, ReadOnlyProgramFolderRunsWithoutTheLockAndSettings) {
  if (geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  TempDir home;
  WriteDefaultSettings(home.path);
  std::filesystem::permissions(home.path / "system", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  std::filesystem::permissions(home.path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  auto r = RunHeadless(home.path, {"--frames", "3"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.trace.size(), 3u);
}
