#include "desktop/instance_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lv {

namespace {

// A path of a few thousand bytes at most; anything longer is no game path.
constexpr size_t kMaxRequest = 8192;

std::string SystemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// sun_path holds 108 bytes, a program folder may be longer: the socket is
// reached through the folder's descriptor, /proc/self/fd/N/NAME, which is
// always short.
bool SocketAddress(int dir, sockaddr_un& addr, socklen_t& len) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  int n = std::snprintf(addr.sun_path, sizeof addr.sun_path, "/proc/self/fd/%d/%s", dir, kInstanceSocketName);
  if (n < 0 || static_cast<size_t>(n) >= sizeof addr.sun_path) return false;
  len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + n + 1);
  return true;
}

bool PeerIsUs(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == geteuid();
}

int OpenFolder(const std::filesystem::path& folder) {
  return ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

InstanceServer::~InstanceServer() {
  if (fd_ >= 0) {
    ::close(fd_);
    unlinkat(dir_, kInstanceSocketName, 0);
  }
  if (dir_ >= 0) ::close(dir_);
}

std::string InstanceServer::Listen(const std::filesystem::path& folder) {
  dir_ = OpenFolder(folder);
  if (dir_ < 0) return SystemError(folder.c_str());
  sockaddr_un addr;
  socklen_t len = 0;
  if (!SocketAddress(dir_, addr, len)) return "socket path too long";
  // A socket left by a player that was killed; anything else at that name
  // is not ours to remove.
  struct stat st {};
  if (fstatat(dir_, kInstanceSocketName, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISSOCK(st.st_mode)) return std::string(kInstanceSocketName) + " exists and is not a socket";
    unlinkat(dir_, kInstanceSocketName, 0);
  }
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return SystemError("socket");
  // The mode is set at creation so that no other user can connect even for
  // a moment; the peer check below stands behind it.
  mode_t old = umask(077);
  int rc = ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len);
  umask(old);
  if (rc != 0 || ::listen(fd_, 8) != 0) {
    std::string why = SystemError("bind");
    ::close(fd_);
    fd_ = -1;
    return why;
  }
  // The umask gave the mode already; this only repeats it.
  if (fchmodat(dir_, kInstanceSocketName, 0600, 0) != 0) {
  }
  return {};
}

std::optional<std::string> InstanceServer::Poll() {
  if (fd_ < 0) return std::nullopt;
  std::optional<std::string> newest;
  for (;;) {
    int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) {
      if (errno == EINTR) continue;
      break;  // EAGAIN: no more waiting launches
    }
    if (!PeerIsUs(c)) {
      ::close(c);
      continue;
    }
    // The launch writes its path and closes at once; a peer that stalls is
    // given a tenth of a second, then dropped.
    std::string text;
    bool complete = false;
    char buf[1024];
    for (;;) {
      pollfd p{c, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) break;
      ssize_t n = ::read(c, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        complete = n == 0;
        break;
      }
      text.append(buf, static_cast<size_t>(n));
      if (text.size() > kMaxRequest) break;
    }
    ::close(c);
    if (complete && !text.empty() && text.size() <= kMaxRequest && text.find('\0') == std::string::npos)
      newest = std::move(text);
  }
  return newest;
}

std::string SendOpenRequest(const std::filesystem::path& folder, const std::string& gamePath) {
  if (gamePath.empty() || gamePath.size() > kMaxRequest) return "no path to pass";
  int dir = OpenFolder(folder);
  if (dir < 0) return SystemError(folder.c_str());
  sockaddr_un addr;
  socklen_t len = 0;
  std::string why;
  // Without blocking: a player held in a dialog accepts nothing, and a full
  // queue of launches must not hang this one.
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (!SocketAddress(dir, addr, len)) {
    why = "socket path too long";
  } else if (fd < 0) {
    why = SystemError("socket");
  } else if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
    // A headless player, or one started before it could listen.
    why = errno == ENOENT || errno == ECONNREFUSED ? std::string("it takes no games from other launches")
          : errno == EAGAIN                        ? std::string("it is busy")
                                                   : SystemError("connect");
  } else if (!PeerIsUs(fd)) {
    why = "the socket belongs to another user";
  } else {
    size_t done = 0;
    while (done < gamePath.size()) {
      ssize_t n = ::send(fd, gamePath.data() + done, gamePath.size() - done, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 1000) > 0) continue;
      }
      if (n <= 0) {
        why = SystemError("send");
        break;
      }
      done += static_cast<size_t>(n);
    }
  }
  if (fd >= 0) ::close(fd);
  ::close(dir);
  return why;
}

}  // namespace lv
