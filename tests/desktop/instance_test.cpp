// SPDX-License-Identifier: MIT
// The single-instance lock at start-up: a lock path that is no regular
// file, a player already running. Each ends before any file it was given is
// opened. A second launch's hand-over: what it checks, what it is told.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktop/instance_socket.h"
#include "support/session.h"

using namespace lvtest;
namespace fs = std::filesystem;

// Whatever stands at the lock's path, two players never share a folder.
TEST(InstanceLock, APathThatIsNoRegularFileEndsThePlayer) {
  struct Case {
    // `plant` puts the obstacle at the lock's path. The links point to siblings in the same home
    // folder, "target" or "missing".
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
    // Opening a dangling link with O_CREAT creates the file it points to, so "missing" would
    // appear if the player followed the link.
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

namespace {

// The running player as a second launch finds it: this process holds the
// folder's lock and answers on its socket with `answer`, noting the paths
// it was given.
struct RunningPlayer {
  TempDir home;
  int lockFd = -1;
  lv::InstanceServer server;
  std::atomic<bool> stop{false};
  std::mutex m;
  std::vector<std::string> opened;
  int asked = 0;
  std::thread loop;

  std::optional<std::string> runtime;  // the environment's, put back at the end

  explicit RunningPlayer(std::string answer) {
    // The socket in the program folder, where the launch (without the
    // variable) looks for it.
    if (const char* r = std::getenv("XDG_RUNTIME_DIR")) runtime = r;
    unsetenv("XDG_RUNTIME_DIR");
    WriteDefaultSettings(home.path);
    lockFd = open((home / "leapvista.lock").c_str(), O_RDWR | O_CREAT, 0644);
    flock(lockFd, LOCK_EX | LOCK_NB);
    server.Listen(home.path);
    loop = std::thread([this, answer] {
      while (!stop) {
        server.Serve([&](const lv::InstanceRequest& r) {
          std::lock_guard<std::mutex> g(m);
          ++asked;
          if (r.open) opened.push_back(r.path);
          return answer;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }
  ~RunningPlayer() {
    stop = true;
    loop.join();
    close(lockFd);
    if (runtime) setenv("XDG_RUNTIME_DIR", runtime->c_str(), 1);
  }
  std::string Lock() const { return (home / "leapvista.lock").string(); }
};

// A second launch shows no box here: no display.
PlayerRun Launch(const std::vector<std::string>& args) {
  return RunPlayer(args, [] {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("XDG_RUNTIME_DIR");
  });
}

}  // namespace

// A second launch checks that its game opens for reading as a regular file
// before it hands it over; one that does not is one line and status 1, and
// the running player is not asked.
TEST(SecondLaunch, TheGameMustOpenAsARegularFileBeforeItIsHandedOver) {
  TempDir files;
  WriteText(files / "game.lvd", "x");
  fs::create_directory(files / "folder.lvd");
  ASSERT_EQ(mkfifo((files / "fifo.lvd").c_str(), 0644), 0);
  WriteText(files / "locked.lvd", "x");
  fs::permissions(files / "locked.lvd", fs::perms::none);
  bool root = geteuid() == 0;
  struct Case {
    std::string name;
    std::string why;  // empty: handed over
  } cases[] = {
      {"missing.lvd", "it cannot be read: No such file or directory"},
      {"folder.lvd", "it is not a regular file"},
      {"fifo.lvd", "it is not a regular file"},
      {"locked.lvd", root ? "" : "it cannot be read: Permission denied"},
      {"game.lvd", ""},
  };
  for (const auto& c : cases) {
    RunningPlayer running("");
    std::string path = (files / c.name).string();
    auto r = Launch({"--home", running.home.path.string(), path});
    std::string line = "leapvista: Leapvista is already running (it holds the lock " + running.Lock() + "): " + path;
    if (c.why.empty()) {
      EXPECT_EQ(r.status, 0) << c.name;
      EXPECT_EQ(r.err, line + " opens there\n") << c.name;
      EXPECT_EQ(running.opened, std::vector<std::string>{path}) << c.name;
    } else {
      EXPECT_EQ(r.status, 1) << c.name;
      EXPECT_EQ(r.err, line + " is not passed to it (" + c.why + ")\n") << c.name;
      EXPECT_EQ(running.asked, 0) << c.name;
    }
  }
  // A path in double quotes is the file inside them, as the player reads it.
  RunningPlayer running("");
  auto r = Launch({"--home", running.home.path.string(), "\"" + (files / "game.lvd").string() + "\""});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(running.opened, std::vector<std::string>{(files / "game.lvd").string()});
}

// A hand-over the running player refuses (it plays back a recording, its
// keys window is open) ends the launch with one line and status 1; the
// keys window of --configure answers a launch without a game the same way,
// and a --configure launch beside a running player is told to close it.
TEST(SecondLaunch, ARefusedHandOverIsOneLineAndStatusOne) {
  TempDir files;
  WriteText(files / "game.lvd", "x");
  const std::string game = (files / "game.lvd").string();
  const std::string replaying = "it is playing back a recording; open the game there once it has ended";
  struct Case {
    const char* what;
    std::string answer;
    std::vector<std::string> args;
    int status;
    std::string tail;  // after the lock's line
  } cases[] = {
      {"a replay", replaying, {game}, 1, ": " + game + " is not passed to it (" + replaying + ")"},
      {"the keys window, a game", lv::kKeysWindowOpen, {game}, 1,
       ": " + game + " is not passed to it (" + lv::kKeysWindowOpen + ")"},
      {"the keys window, no game", lv::kKeysWindowOpen, {}, 1, std::string(": ") + lv::kKeysWindowOpen},
      {"the keys window, --configure", lv::kKeysWindowOpen, {"--configure"}, 1,
       std::string(": ") + lv::kKeysWindowOpen},
      {"a player, --configure", "", {"--configure"}, 1, ": close Leapvista first"},
      {"a player, no game", "", {}, 0, ""},
  };
  for (const auto& c : cases) {
    RunningPlayer running(c.answer);
    std::vector<std::string> args = {"--home", running.home.path.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = Launch(args);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.err, "leapvista: Leapvista is already running (it holds the lock " + running.Lock() + ")" + c.tail +
                         "\n")
        << c.what;
    EXPECT_EQ(running.asked, 1) << c.what << ": the running window was asked to come forward";
  }
}
