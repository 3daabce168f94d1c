// SPDX-License-Identifier: MIT
#include "app/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lv {

InstanceLock::Result InstanceLock::Acquire(const std::filesystem::path& path) {
  Release();
  // O_NOFOLLOW: a link planted under the lock's name is refused, not
  // followed; O_NONBLOCK: a FIFO there cannot stall the open.
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0644);
  // A lock file left by another user: flock works on a read-only
  // descriptor just as well.
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) fd = ::open(path.c_str(), O_RDONLY | kFlags);
  if (fd < 0) {
    struct stat st {};
    // Something that is not a file (a folder, a link) stands there: running
    // without the lock would let two players share the home.
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return Result::NotAFile;
    // Nothing can be created there (a read-only folder): run without it.
    return Result::Unavailable;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Result::NotAFile;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    return err == EWOULDBLOCK ? Result::Taken : Result::Unavailable;
  }
  fd_ = fd;
  return Result::Held;
}

void InstanceLock::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::filesystem::path InstanceLockPath(const std::filesystem::path& home) { return home / "leapvista.lock"; }

std::string LockNotAFileText(const std::filesystem::path& path) {
  return path.string() + " is not a regular file: remove it, so that only one Leapvista runs on this folder";
}

std::string AlreadyRunningText(const std::filesystem::path& path) {
  return "Leapvista is already running (it holds the lock " + path.string() + ")";
}

}  // namespace lv
