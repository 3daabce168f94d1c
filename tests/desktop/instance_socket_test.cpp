// The socket that takes games from second launches: short enough whatever
// the folder, mode 0600, the newest request wins, only our own user.
#include "desktop/instance_socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/session.h"

using namespace lvtest;
namespace fs = std::filesystem;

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

}  // namespace

TEST(InstanceSocket, ALongFolderWorksAndTheNewestRequestWins) {
  TempDir base;
  fs::path folder = LongFolder(base);
  ASSERT_GT((folder / lv::kInstanceSocketName).string().size(), 108u);
  lv::InstanceServer server;
  ASSERT_EQ(server.Listen(folder), "");
  struct stat st {};
  ASSERT_EQ(lstat((folder / lv::kInstanceSocketName).c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(server.Poll().has_value());
  EXPECT_EQ(lv::SendOpenRequest(folder, "/games/one.lvd"), "");
  EXPECT_EQ(lv::SendOpenRequest(folder, "/games/two.lvd"), "");
  EXPECT_EQ(server.Poll(), std::optional<std::string>("/games/two.lvd"));
  EXPECT_FALSE(server.Poll().has_value()) << "a request is taken once";
}

TEST(InstanceSocket, NoListenerAndStaleSockets) {
  TempDir folder;
  EXPECT_EQ(lv::SendOpenRequest(folder.path, "/g.lvd"), "it takes no games from other launches");
  {
    lv::InstanceServer first;
    ASSERT_EQ(first.Listen(folder.path), "");
  }
  EXPECT_FALSE(fs::exists(folder / lv::kInstanceSocketName)) << "removed when the player ends";
  // A killed player leaves its socket: the next one replaces it.
  {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", (folder / lv::kInstanceSocketName).c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(fd);
    ASSERT_TRUE(fs::is_socket(folder / lv::kInstanceSocketName));
  }
  lv::InstanceServer next;
  EXPECT_EQ(next.Listen(folder.path), "");
  EXPECT_EQ(lv::SendOpenRequest(folder.path, "/g.lvd"), "");
  EXPECT_EQ(next.Poll(), std::optional<std::string>("/g.lvd"));
}

TEST(InstanceSocket, SomethingElseAtTheNameIsLeftAlone) {
  TempDir folder;
  WriteText(folder / lv::kInstanceSocketName, "not ours");
  lv::InstanceServer server;
  EXPECT_NE(server.Listen(folder.path), "");
  EXPECT_EQ(ReadText(folder / lv::kInstanceSocketName), "not ours");
}

// Another user who could reach the socket is still refused by the peer
// check (as root the test can be that other user).
TEST(InstanceSocket, APeerOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  TempDir folder;
  fs::permissions(folder.path, fs::perms::all);
  lv::InstanceServer server;
  ASSERT_EQ(server.Listen(folder.path), "");
  fs::permissions(folder / lv::kInstanceSocketName, fs::perms::all);  // past the mode
  fs::path socketPath = folder / lv::kInstanceSocketName;
  pid_t pid = fork();
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    // The launch's own check refuses a server of another user...
    if (lv::SendOpenRequest(folder.path, "/evil.lvd").empty()) _exit(3);
    // ...and a raw peer is dropped by the server's.
    int fd = Connect(socketPath);
    if (fd < 0) _exit(4);
    const char text[] = "/evil.lvd";
    _exit(write(fd, text, sizeof text - 1) == static_cast<ssize_t>(sizeof text - 1) ? 0 : 5);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(server.Poll().has_value());
}
