// SPDX-License-Identifier: MIT
#include "desktop/instance_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace lv {

namespace {

using Clock = std::chrono::steady_clock;

// A path of a few thousand bytes at most; anything longer is no game path.
constexpr size_t kMaxPath = 8192;
constexpr size_t kMaxRequest = kMaxPath + 16;

std::string SystemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// sun_path holds 108 bytes, a program folder may be longer: the socket is
// reached through the folder's descriptor, /proc/self/fd/N/NAME, which is
// always short.
bool SocketAddress(int dir, const std::string& name, sockaddr_un& addr, socklen_t& len) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  int n = std::snprintf(addr.sun_path, sizeof addr.sun_path, "/proc/self/fd/%d/%s", dir, name.c_str());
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

// The runtime folder of our sockets, made when missing: a folder of ours,
// never a link (a name another user or program planted is not used).
int OpenRuntimeFolder(const std::filesystem::path& folder, bool create, std::string& why, bool* missing = nullptr) {
  if (create && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    why = SystemError(folder.c_str());
    return -1;
  }
  int dir = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) {
    if (missing) *missing = errno == ENOENT;
    why = errno == ENOTDIR || errno == ELOOP ? folder.string() + " is not a folder" : SystemError(folder.c_str());
    return -1;
  }
  struct stat st {};
  if (::fstat(dir, &st) != 0 || st.st_uid != geteuid()) {
    why = folder.string() + " belongs to another user";
    ::close(dir);
    return -1;
  }
  return dir;
}

// What a file that is not a socket is, for the lines that name it.
const char* KindOf(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISLNK(mode)) return "a link";
  return "a device";
}

// A connection to the socket at the name, without blocking; -1 with errno.
int ConnectTo(int dir, const std::string& name) {
  sockaddr_un addr;
  socklen_t len = 0;
  if (!SocketAddress(dir, name, addr, len)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
    int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left < 0) return false;
    pollfd p{fd, events, 0};
    int rc = ::poll(&p, 1, static_cast<int>(left) + 1);
    if (rc > 0) return true;
    if (rc == 0 || errno != EINTR) return false;
  }
}

std::string RequestText(const InstanceRequest& r) { return r.open ? "open " + r.path : "raise"; }

}  // namespace

SocketPlace InstanceSocketPlace(const std::filesystem::path& home) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat st {};
  if (runtime && runtime[0] == '/' && ::stat(home.c_str(), &st) == 0)
    return {std::filesystem::path(runtime) / "leapvista",
            std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino) + ".sock", true};
  return {home, kInstanceSocketName, false};
}

std::filesystem::path InstanceSocketPath(const std::filesystem::path& home) {
  SocketPlace place = InstanceSocketPlace(home);
  return place.folder / place.name;
}

std::string WhyNoGameFile(const std::string& path) {
  // O_NONBLOCK: a FIFO there cannot stall the launch.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::string("it cannot be read: ") + std::strerror(errno);
  struct stat st {};
  bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return regular ? std::string() : std::string("it is not a regular file");
}

InstanceServer::~InstanceServer() {
  for (auto& p : peers_) ::close(p.fd);
  if (fd_ >= 0) {
    ::close(fd_);
    // Only the socket this player made: a name taken over since is another's.
    struct stat st {};
    if (fstatat(dir_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == dev_ && st.st_ino == ino_)
      unlinkat(dir_, name_.c_str(), 0);
  }
  if (dir_ >= 0) ::close(dir_);
}

InstanceServer::Listened InstanceServer::Listen(const std::filesystem::path& home) {
  Listened r;
  const SocketPlace place = InstanceSocketPlace(home);
  name_ = place.name;
  const std::string name = (place.folder / place.name).string();
  const std::string without = ": a second launch cannot hand its game to this player";
  std::string why;
  dir_ = place.runtime ? OpenRuntimeFolder(place.folder, true, why) : OpenFolder(place.folder);
  if (dir_ < 0) {
    r.line = "cannot listen at " + name + ": " + (place.runtime ? why : std::strerror(errno)) + without;
    return r;
  }
  sockaddr_un addr;
  socklen_t len = 0;
  if (!SocketAddress(dir_, name_, addr, len)) {
    r.line = "cannot listen at " + name + ": the path is too long" + without;
    return r;
  }
  struct stat st {};
  if (fstatat(dir_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(st.st_mode)) {
      // A link is never followed: removing it touches nothing it points to.
      unlinkat(dir_, name_.c_str(), 0);
      r.line = name + " was a link, not Leapvista's socket: it is replaced";
    } else if (S_ISSOCK(st.st_mode)) {
      // The lock is ours, so a socket there is a dead player's, unless the
      // lock file was removed under a live one: that one keeps its socket.
      int probe = ConnectTo(dir_, name_);
      int err = errno;
      if (probe >= 0 || err == EAGAIN) {
        if (probe >= 0) ::close(probe);
        r.line = "another program listens at " + name + without;
        return r;
      }
      unlinkat(dir_, name_.c_str(), 0);
    } else {
      r.line = name + " is " + KindOf(st.st_mode) + ", not Leapvista's socket: remove it, or a second launch "
               "cannot hand its game to this player";
      return r;
    }
  }
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    r.line = "cannot listen at " + name + ": " + std::strerror(errno) + without;
    return r;
  }
  // The mode is set at creation so that no other user can connect even for
  // a moment; the peer check stands behind it.
  mode_t old = umask(077);
  int rc = ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len);
  umask(old);
  if (rc != 0 || ::listen(fd_, 16) != 0) {
    r.line = "cannot listen at " + name + ": " + std::strerror(errno) + without;
    ::close(fd_);
    fd_ = -1;
    return r;
  }
  // The umask gave the mode already; this only repeats it.
  if (fchmodat(dir_, name_.c_str(), 0600, 0) != 0) {
  }
  if (fstatat(dir_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    dev_ = st.st_dev;
    ino_ = st.st_ino;
  }
  r.listening = true;
  return r;
}

void InstanceServer::Drop(size_t i) {
  ::close(peers_[i].fd);
  peers_[i].fd = -1;
}

void InstanceServer::Serve(const Answer& answer) {
  if (fd_ < 0) return;
  const auto start = Clock::now();
  const auto end = start + kPassBudget;
  auto now = start;
  // New launches, as long as there is room; the others wait in the queue.
  while (peers_.size() < kMaxPeers && now < end) {
    int c = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (c < 0) {
      if (errno == EINTR) continue;
      break;  // EAGAIN: nobody waits
    }
    now = Clock::now();
    if (!PeerIsUs(c)) {
      ::close(c);
      continue;
    }
    peers_.push_back({c, {}, now});
  }
  // What each peer has sent, in turn from a different peer each pass, so
  // that a busy one cannot starve the rest.
  const size_t count = peers_.size();
  for (size_t k = 0; k < count && now < end; ++k) {
    size_t i = (next_ + k) % count;
    Peer& p = peers_[i];
    char buf[2048];
    for (;;) {
      ssize_t n = ::read(p.fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (n <= 0) {
        Drop(i);  // ended, or failed, before a whole request
        break;
      }
      const char* nul = static_cast<const char*>(std::memchr(buf, 0, static_cast<size_t>(n)));
      p.text.append(buf, nul ? static_cast<size_t>(nul - buf) : static_cast<size_t>(n));
      if (p.text.size() > kMaxRequest) {
        Drop(i);
        break;
      }
      if (!nul) continue;
      InstanceRequest request;
      std::string refusal;
      if (p.text == "raise") {
      } else if (p.text.rfind("open ", 0) == 0 && p.text.size() > 5) {
        request.open = true;
        request.path = p.text.substr(5);
      } else {
        refusal = "it does not know that request";
      }
      if (refusal.empty()) refusal = answer(request);
      std::string reply = refusal.empty() ? std::string("ok") : "no " + refusal;
      reply.push_back('\0');
      // A few bytes into an empty socket buffer: never waits.
      (void)::send(p.fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      Drop(i);
      break;
    }
    now = Clock::now();
  }
  if (count) next_ = (next_ + 1) % count;
  // A peer too slow to send its request in time gives its place up.
  for (size_t i = 0; i < peers_.size(); ++i)
    if (peers_[i].fd >= 0 && now - peers_[i].since > kPeerTimeout) Drop(i);
  std::erase_if(peers_, [](const Peer& p) { return p.fd < 0; });
}

namespace {

// One try at the running player's socket: why it failed (empty when the
// player accepted), and whether a later try may fare better.
struct Attempt {
  std::string why;
  bool again = false;
};

// The request sent whole, then the answer read up to its end.
Attempt Exchange(int fd, const std::string& message, Clock::time_point deadline) {
  std::string why;
  size_t done = 0;
  while (done < message.size()) {
    ssize_t n = ::send(fd, message.data() + done, message.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && WaitFor(fd, POLLOUT, deadline)) continue;
    if (n <= 0) {
      why = errno == EAGAIN ? std::string("it does not answer") : SystemError("send");
      break;
    }
    done += static_cast<size_t>(n);
  }
  std::string reply;
  while (why.empty()) {
    if (!WaitFor(fd, POLLIN, deadline)) {
      why = "it did not answer in time (a dialog may be open there)";
      break;
    }
    char buf[512];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // Dropped without an answer (too many launches at once): again.
    if (n <= 0) return {"it did not take the request", true};
    reply.append(buf, static_cast<size_t>(n));
    if (size_t end = reply.find('\0'); end != std::string::npos) {
      reply.resize(end);
      if (reply != "ok") why = reply.rfind("no ", 0) == 0 ? reply.substr(3) : "it answered \"" + reply + "\"";
      break;
    }
    if (reply.size() > kMaxRequest) why = "its answer is too long";
  }
  return {why, false};
}

Attempt TryOnce(int dir, const std::string& file, const std::string& name, const std::string& message,
                Clock::time_point deadline) {
  Attempt a;
  struct stat st {};
  int fd = -1;
  if (fstatat(dir, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    // A player still starting, or one that cannot listen.
    a = {"no socket at " + name + " to reach it", true};
  } else if (S_ISLNK(st.st_mode) || !S_ISSOCK(st.st_mode)) {
    // Never followed; the player replaces a link when it listens.
    a = {name + " is " + KindOf(st.st_mode) + ", not Leapvista's socket", true};
  } else if (st.st_uid != geteuid()) {
    a.why = "the socket belongs to another user";
  } else if ((fd = ConnectTo(dir, file)) < 0) {
    // Refused: a dead player's socket, about to be replaced; EAGAIN: a
    // full queue of launches.
    a.again = errno == ECONNREFUSED || errno == EAGAIN || errno == ENOENT;
    a.why = errno == EAGAIN ? std::string("it is busy") : "it does not answer at " + name;
  } else if (!PeerIsUs(fd)) {
    a.why = "the socket belongs to another user";
  } else {
    a = Exchange(fd, message, deadline);
  }
  if (fd >= 0) ::close(fd);
  return a;
}

}  // namespace

Status SendInstanceRequest(const std::filesystem::path& home, const InstanceRequest& request,
                           const std::function<bool()>& stillHeld, bool& lockFreed,
                           std::chrono::milliseconds patience) {
  lockFreed = false;
  if (request.open && (request.path.empty() || request.path.size() > kMaxPath ||
                       request.path.find('\0') != std::string::npos))
    return ContentProblem("no path to pass");
  const SocketPlace place = InstanceSocketPlace(home);
  int dir = place.runtime ? -1 : OpenFolder(place.folder);
  if (dir < 0 && !place.runtime) return ContentProblem(SystemError(place.folder.c_str()));
  const std::string name = (place.folder / place.name).string();
  std::string message = RequestText(request);
  message.push_back('\0');
  const auto deadline = Clock::now() + patience;
  Attempt a;
  for (;;) {
    // The runtime folder comes with the first player that listens there.
    std::string why;
    bool missing = false;
    if (dir < 0) dir = OpenRuntimeFolder(place.folder, false, why, &missing);
    if (dir < 0)
      a = {missing ? "no socket at " + name + " to reach it" : why, missing};
    else
      a = TryOnce(dir, place.name, name, message, deadline);
    if (!a.again || Clock::now() + std::chrono::milliseconds(20) >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (stillHeld && !stillHeld()) {
      lockFreed = true;
      break;
    }
  }
  if (dir >= 0) ::close(dir);
  if (a.why.empty()) return Ok();
  return ContentProblem(a.why);
}

}  // namespace lv
