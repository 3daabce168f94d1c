// SPDX-License-Identifier: MIT
// The socket that takes games from second launches: short enough whatever
// the folder, mode 0600, only our own user; no peer can stall a frame, no
// planted path is followed, no live player's socket is removed.
#include "desktop/instance_socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/session.h"

using namespace lvtest;
namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

namespace {

// A folder path longer than sun_path's 108 bytes.
fs::path LongFolder(const TempDir& base) {
  fs::path p = base.path;
  for (int i = 0; i < 6; ++i) p /= std::string(30, static_cast<char>('a' + i));
  fs::create_directories(p);
  return p;
}

// A raw connection to the socket at a short path; -1 when it cannot connect.
int Connect(const fs::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A plain listening socket of another program at `path`.
int OtherSocket(const fs::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

std::string Open(const fs::path& folder, const std::string& path, milliseconds patience = milliseconds(2000)) {
  bool freed = false;
  return lv::SendInstanceRequest(folder, {true, path}, {}, freed, patience).ErrorText();
}

// The player's frame loop: Serve once per 25 ms pass on a thread of its
// own, noting what it was asked and how long each pass took.
struct Frames {
  lv::InstanceServer server;
  std::atomic<bool> stop{false};
  std::mutex m;
  std::vector<std::string> opened;
  int raised = 0;
  Clock::duration longest{};
  int passes = 0, slowPasses = 0;  // slow: over 5 ms
  std::thread loop;

  void Start() {
    loop = std::thread([this] {
      while (!stop) {
        auto t0 = Clock::now();
        server.Serve([this](const lv::InstanceRequest& r) {
          std::lock_guard<std::mutex> g(m);
          if (r.open) opened.push_back(r.path);
          ++raised;
          return std::string();
        });
        auto took = Clock::now() - t0;
        longest = std::max(longest, took);
        ++passes;
        slowPasses += took > milliseconds(5);
        std::this_thread::sleep_for(milliseconds(25));
      }
    });
  }
  ~Frames() {
    stop = true;
    if (loop.joinable()) loop.join();
  }
};

// The socket in the program folder, whatever the environment of the run
// (the runtime folder has a test of its own).
class InstanceSocket : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* r = std::getenv("XDG_RUNTIME_DIR")) saved_ = r;
    unsetenv("XDG_RUNTIME_DIR");
  }
  void TearDown() override {
    if (saved_) setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
  }

 private:
  std::optional<std::string> saved_;
};

}  // namespace

TEST_F(InstanceSocket, ALongFolderWorksAndEachRequestIsAnswered) {
  TempDir base;
  fs::path folder = LongFolder(base);
  ASSERT_GT(lv::InstanceSocketPath(folder).string().size(), 108u);
  Frames f;
  auto listened = f.server.Listen(folder);
  ASSERT_TRUE(listened.listening) << listened.line;
  EXPECT_EQ(listened.line, "");
  struct stat st {};
  ASSERT_EQ(lstat(lv::InstanceSocketPath(folder).c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  f.Start();
  EXPECT_EQ(Open(folder, "/games/one.lvd"), "");
  EXPECT_EQ(Open(folder, "/games/two.lvd"), "");
  bool freed = false;
  EXPECT_EQ(lv::SendInstanceRequest(folder, {false, ""}, {}, freed).ErrorText(), "") << "raise alone";
  f.stop = true;
  f.loop.join();
  EXPECT_EQ(f.opened, (std::vector<std::string>{"/games/one.lvd", "/games/two.lvd"}));
  EXPECT_EQ(f.raised, 3);
}

TEST_F(InstanceSocket, ARefusalComesBackWithItsReason) {
  TempDir folder;
  lv::InstanceServer server;
  ASSERT_TRUE(server.Listen(folder.path).listening);
  std::thread frame([&] {
    for (int i = 0; i < 40; ++i) {
      server.Serve([](const lv::InstanceRequest&) { return std::string(lv::kNoGamesFromLaunches); });
      std::this_thread::sleep_for(milliseconds(25));
    }
  });
  EXPECT_EQ(Open(folder.path, "/g.lvd"), lv::kNoGamesFromLaunches);
  frame.join();
}

// A launch in the first moments of the player, before it listens, waits for
// the socket instead of giving up; a dead player's socket is replaced.
TEST_F(InstanceSocket, ALaunchBeforeTheSocketWaitsForItAndStaleSocketsGo) {
  TempDir folder;
  {
    int fd = OtherSocket(lv::InstanceSocketPath(folder.path));  // bound, then the program "dies"
    ASSERT_GE(fd, 0);
    close(fd);
  }
  std::string why = "not run";
  std::thread launch([&] { why = Open(folder.path, "/early.lvd"); });
  std::this_thread::sleep_for(milliseconds(300));
  Frames f;
  auto listened = f.server.Listen(folder.path);
  ASSERT_TRUE(listened.listening) << listened.line;
  EXPECT_EQ(listened.line, "") << "a dead player's socket is replaced without a word";
  f.Start();
  launch.join();
  EXPECT_EQ(why, "");
  f.stop = true;
  f.loop.join();
  EXPECT_EQ(f.opened, std::vector<std::string>{"/early.lvd"});
}

TEST_F(InstanceSocket, NoListenerAtAllIsSaidAfterThePatienceAndWhenTheLockIsFreed) {
  TempDir folder;
  auto t0 = Clock::now();
  EXPECT_EQ(Open(folder.path, "/g.lvd", milliseconds(300)),
            "no socket at " + lv::InstanceSocketPath(folder.path).string() + " to reach it");
  EXPECT_GE(Clock::now() - t0, milliseconds(250));
  bool freed = false;
  lv::SendInstanceRequest(folder.path, {true, "/g.lvd"}, [] { return false; }, freed);
  EXPECT_TRUE(freed) << "the player ended: the launch may take the lock";
}

// A peer that sends a byte every 90 ms and eight that send nothing never
// hold a frame up, and a real launch among them is still answered.
TEST_F(InstanceSocket, SlowAndIdlePeersDoNotFreezeFrames) {
  TempDir folder;
  Frames f;
  ASSERT_TRUE(f.server.Listen(folder.path).listening);
  f.Start();
  fs::path at = lv::InstanceSocketPath(folder.path);
  std::vector<int> idle;
  for (int i = 0; i < 8; ++i) idle.push_back(Connect(at));
  std::atomic<bool> stop{false};
  std::thread slow([&] {
    while (!stop) {
      int fd = Connect(at);
      for (int i = 0; i < 30 && !stop; ++i) {
        if (send(fd, "o", 1, MSG_NOSIGNAL) != 1) break;
        std::this_thread::sleep_for(milliseconds(90));
      }
      close(fd);
    }
  });
  std::this_thread::sleep_for(milliseconds(200));
  auto t0 = Clock::now();
  EXPECT_EQ(Open(at.parent_path(), "/real.lvd"), "");
  auto waited = Clock::now() - t0;
  std::this_thread::sleep_for(milliseconds(1200));
  stop = true;
  slow.join();
  for (int fd : idle) close(fd);
  f.stop = true;
  f.loop.join();
  EXPECT_EQ(f.opened, std::vector<std::string>{"/real.lvd"});
  EXPECT_LT(waited, milliseconds(1500));
  // A pass that waited for the slow peer's next byte would take 90 ms; one
  // that polled with a timeout, every pass with peers. A loaded machine
  // may preempt a few passes for some milliseconds.
  EXPECT_LT(f.longest, milliseconds(80)) << "longest pass "
                                         << std::chrono::duration<double, std::milli>(f.longest).count() << " ms";
  EXPECT_LT(f.slowPasses * 4, f.passes) << f.slowPasses << " of " << f.passes << " passes took over 5 ms";
}

// A request that arrives in pieces over several passes is kept until it is
// whole; one longer than any path is dropped, its connection closed.
TEST_F(InstanceSocket, APartialRequestIsKeptAndATooLongOneDropped) {
  TempDir folder;
  Frames f;
  ASSERT_TRUE(f.server.Listen(folder.path).listening);
  f.Start();
  fs::path at = lv::InstanceSocketPath(folder.path);
  int split = Connect(at);
  ASSERT_GE(split, 0);
  ASSERT_EQ(send(split, "open /sp", 8, MSG_NOSIGNAL), 8);
  std::this_thread::sleep_for(milliseconds(80));  // three passes
  ASSERT_EQ(send(split, "lit.lvd", 8, MSG_NOSIGNAL), 8);  // with its NUL
  char reply[8] = {};
  EXPECT_EQ(recv(split, reply, sizeof reply, 0), 3);
  EXPECT_STREQ(reply, "ok");
  close(split);

  int flood = Connect(at);
  ASSERT_GE(flood, 0);
  std::string text = "open /" + std::string(10000, 'x');
  send(flood, text.data(), text.size(), MSG_NOSIGNAL);
  timeval wait{2, 0};
  setsockopt(flood, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  EXPECT_LE(recv(flood, reply, sizeof reply, 0), 0) << "dropped without an answer";
  close(flood);
  f.stop = true;
  f.loop.join();
  EXPECT_EQ(f.opened, std::vector<std::string>{"/split.lvd"});
}

// Whatever is planted at the name: a link is replaced, never followed (the
// socket it points to hears nothing); a file is left alone and said.
TEST_F(InstanceSocket, PlantedPathsAreNeverFollowed) {
  TempDir folder, elsewhere;
  fs::path at = lv::InstanceSocketPath(folder.path);
  int other = OtherSocket(elsewhere / "other.sock");
  ASSERT_GE(other, 0);
  fs::create_symlink(elsewhere / "other.sock", at);
  EXPECT_EQ(Open(folder.path, "/g.lvd", milliseconds(200)),
            at.string() + " is a link, not Leapvista's socket");
  EXPECT_LT(accept(other, nullptr, nullptr), 0) << "the launch did not follow the link";
  {
    lv::InstanceServer server;
    auto listened = server.Listen(folder.path);
    EXPECT_TRUE(listened.listening);
    EXPECT_EQ(listened.line, at.string() + " was a link, not Leapvista's socket: it is replaced");
    EXPECT_TRUE(fs::is_socket(fs::symlink_status(at)));
  }
  EXPECT_TRUE(fs::is_socket(elsewhere / "other.sock")) << "the link's target is untouched";
  close(other);

  WriteText(at, "not ours");
  lv::InstanceServer server;
  auto listened = server.Listen(folder.path);
  EXPECT_FALSE(listened.listening);
  EXPECT_EQ(listened.line, at.string() +
                               " is a regular file, not Leapvista's socket: remove it, or a second launch cannot "
                               "hand its game to this player");
  EXPECT_EQ(ReadText(at), "not ours");
  EXPECT_EQ(Open(folder.path, "/g.lvd", milliseconds(200)),
            at.string() + " is a regular file, not Leapvista's socket");
}

// The lock file removed under a running player lets a second one take a new
// lock: it must not take the first one's socket away.
TEST_F(InstanceSocket, ALiveSocketIsNeverRemoved) {
  TempDir folder;
  Frames first;
  ASSERT_TRUE(first.server.Listen(folder.path).listening);
  first.Start();
  {
    lv::InstanceServer second;
    auto listened = second.Listen(folder.path);
    EXPECT_FALSE(listened.listening);
    EXPECT_EQ(listened.line, "another program listens at " + lv::InstanceSocketPath(folder.path).string() +
                                 ": a second launch cannot hand its game to this player");
  }
  EXPECT_EQ(Open(folder.path, "/g.lvd"), "") << "the first player still listens";
}

// Another user who could reach the socket is still refused by the peer
// check (as root the test can be that other user).
TEST_F(InstanceSocket, APeerOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  TempDir folder;
  fs::permissions(folder.path, fs::perms::all);
  lv::InstanceServer server;
  ASSERT_TRUE(server.Listen(folder.path).listening);
  fs::permissions(lv::InstanceSocketPath(folder.path), fs::perms::all);  // past the mode
  fs::path socketPath = lv::InstanceSocketPath(folder.path);
  pid_t pid = fork();
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    // The launch's own check refuses a server of another user...
    if (Open(folder.path, "/evil.lvd", milliseconds(100)) != "the socket belongs to another user") _exit(3);
    // ...and a raw peer is dropped by the server's.
    int fd = Connect(socketPath);
    if (fd < 0) _exit(4);
    const char text[] = "open /evil.lvd";
    _exit(write(fd, text, sizeof text) == static_cast<ssize_t>(sizeof text) ? 0 : 5);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  bool asked = false;
  server.Serve([&](const lv::InstanceRequest&) {
    asked = true;
    return std::string();
  });
  EXPECT_FALSE(asked);
}

// With $XDG_RUNTIME_DIR set the socket is in its folder leapvista/ (made
// 0700), named by the program folder's device and inode, so that another
// path to the same folder finds it; the program folder holds no socket. A
// link planted as that folder is not followed; a relative value is no
// runtime folder.
TEST_F(InstanceSocket, TheRuntimeFolderHoldsItWhenSet) {
  TempDir runtime, home, links;
  setenv("XDG_RUNTIME_DIR", runtime.path.c_str(), 1);
  struct stat st {};
  ASSERT_EQ(stat(home.path.c_str(), &st), 0);
  fs::path expected = runtime / "leapvista" / (std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino) + ".sock");
  EXPECT_EQ(lv::InstanceSocketPath(home.path), expected);
  {
    Frames f;
    auto listened = f.server.Listen(home.path);
    ASSERT_TRUE(listened.listening) << listened.line;
    EXPECT_TRUE(fs::is_socket(fs::symlink_status(expected)));
    ASSERT_EQ(stat((runtime / "leapvista").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(fs::exists(home / lv::kInstanceSocketName));
    fs::create_directory_symlink(home.path, links / "same");
    f.Start();
    EXPECT_EQ(Open(links / "same", "/by-another-path.lvd"), "");
    f.stop = true;
    f.loop.join();
    EXPECT_EQ(f.opened, std::vector<std::string>{"/by-another-path.lvd"});
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(expected))) << "the socket goes with its player";

  TempDir planted, target;
  fs::create_directory_symlink(target.path, planted / "leapvista");
  setenv("XDG_RUNTIME_DIR", planted.path.c_str(), 1);
  lv::InstanceServer server;
  auto listened = server.Listen(home.path);
  EXPECT_FALSE(listened.listening);
  EXPECT_NE(listened.line.find((planted / "leapvista").string() + " is not a folder"), std::string::npos)
      << listened.line;
  EXPECT_TRUE(fs::is_empty(target.path)) << "the link was not followed";

  setenv("XDG_RUNTIME_DIR", "relative/dir", 1);
  EXPECT_EQ(lv::InstanceSocketPath(home.path), home / lv::kInstanceSocketName);
}
