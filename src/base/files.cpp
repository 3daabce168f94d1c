// SPDX-License-Identifier: MIT
#include "base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace lv {

std::string SizeText(size_t bytes) {
  if (bytes >= (size_t{1} << 20) && bytes % (size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MB";
  if (bytes >= (size_t{1} << 10) && bytes % (size_t{1} << 10) == 0) return std::to_string(bytes >> 10) + " KB";
  return std::to_string(bytes) + " bytes";
}

Result<std::unique_ptr<BoundedFile>> BoundedFile::Open(const std::filesystem::path& path, size_t limit) {
  std::unique_ptr<BoundedFile> f(new BoundedFile(path, limit));
  f->fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (f->fd_ < 0) return f->Problem(errno, false);
  struct stat st {};
  if (::fstat(f->fd_, &st) != 0) return f->Problem(errno, false);
  if (!S_ISREG(st.st_mode)) return f->Problem(0, false);
  f->statSize_ = st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
  return f;
}

BoundedFile::~BoundedFile() {
  if (fd_ >= 0) ::close(fd_);
}

FileProblem BoundedFile::Problem(int error, bool opened) {
  std::string why;
  if (error != 0) {
    why = std::strerror(error);
  } else {
    struct stat st {};
    why = fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode) ? "is a folder, not a file"
                                                                     : "not a regular file";
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  FileProblem problem{path_.string(), why, error};
  problem.opened = opened;
  return problem;
}

Result<size_t> BoundedFile::ReadInto(std::string& out, size_t most) {
  most = std::min(most, limit_ - read_);
  if (most == 0 || fd_ < 0) return 0;
  const size_t start = out.size();
  out.resize(start + most);
  size_t have = 0;
  while (have < most) {
    ssize_t n = ::read(fd_, out.data() + start + have, most - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      out.resize(start);
      return Problem(errno, true);
    }
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  out.resize(start + have);
  read_ += have;
  return have;
}

Result<bool> BoundedFile::Truncated() {
  if (read_ < limit_ || fd_ < 0) return false;
  if (truncated_ < 0) {
    char probe;
    ssize_t n;
    do n = ::read(fd_, &probe, 1);
    while (n < 0 && errno == EINTR);
    if (n < 0) return Problem(errno, true);
    truncated_ = n > 0;
  }
  return truncated_ == 1;
}

Result<FilePrefix> ReadFilePrefix(const std::filesystem::path& path, size_t limit) {
  Result<std::unique_ptr<BoundedFile>> opened = BoundedFile::Open(path, limit);
  if (!opened) return opened.problem();
  BoundedFile& file = *opened.value();
  FilePrefix out;
  // The stat size makes the first piece, so a regular file costs one read
  // and one buffer; it proves nothing (a /proc file stats as 0), so pieces
  // that grow read whatever follows.
  size_t piece = std::max<size_t>(4096, std::min(file.StatSize(), file.Limit()) + 1);
  for (;;) {
    Result<size_t> got = file.ReadInto(out.bytes, piece);
    if (!got) return got.problem();
    if (got.value() == 0) break;
    piece = got.value() < piece ? 4096 : std::min<size_t>(piece * 2, size_t{1} << 20);
  }
  Result<bool> truncated = file.Truncated();
  if (!truncated) return truncated.problem();
  out.truncated = truncated.value();
  return out;
}

std::filesystem::path TemporaryFor(const std::filesystem::path& path) {
  // FNV-1a of the target's name: short whatever the name's length, so a
  // target whose name is near the system's 255-byte limit still has one.
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : path.filename().string()) h = (h ^ c) * 0x100000001b3ull;
  char name[32];
  std::snprintf(name, sizeof name, ".tmp-%016llx", static_cast<unsigned long long>(h));
  return path.parent_path() / name;
}

namespace {

// The system's reason for the call that just failed on `path`.
FileProblem SystemProblem(const std::filesystem::path& path) {
  const int error = errno;
  return FileProblem{path.string(), std::strerror(error), error};
}

// Links followed to find a write's target before it is called a loop, as
// the kernel's own bound.
constexpr int kLinkHops = 40;

Status WriteFileAtomicAt(const std::filesystem::path& path, std::string_view bytes);

}  // namespace

Result<std::filesystem::path> WriteTarget(const std::filesystem::path& path) {
  std::filesystem::path at = path;
  for (int hops = 0;; ++hops) {
    struct stat st {};
    // Missing (a dangling link's end, or a first write), or no link: the
    // file to replace. Any other failure is met again by the write itself.
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    if (hops == kLinkHops) return FileProblem{path.string(), std::strerror(ELOOP), ELOOP};
    // Much as the kernel's protected links: a link leads a write elsewhere
    // only when it is the user's, root's or its folder owner's, so that one
    // planted by someone else in a shared folder cannot carry our bytes
    // over a file of ours that they could not write.
    struct stat folder {};
    const bool trusted = st.st_uid == ::geteuid() || st.st_uid == 0 ||
                         (::stat(at.parent_path().empty() ? "." : at.parent_path().c_str(), &folder) == 0 &&
                          folder.st_uid == st.st_uid);
    if (!trusted)
      return FileProblem{path.string(), "a link that another user made (" + at.string() + "): not written through"};
    std::string to(static_cast<size_t>(st.st_size > 0 ? st.st_size : 0) + 256, '\0');
    const ssize_t n = ::readlink(at.c_str(), to.data(), to.size());
    if (n < 0) return SystemProblem(at);
    // Filled whole: the link changed since it was looked at.
    if (static_cast<size_t>(n) == to.size())
      return FileProblem{at.string(), std::strerror(ENAMETOOLONG), ENAMETOOLONG};
    to.resize(static_cast<size_t>(n));
    const std::filesystem::path next(to);
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
}

Status WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes) {
  // A link stays a link: its target is replaced, beside itself, so a
  // player's files kept elsewhere (a synced folder) stay where they are.
  Result<std::filesystem::path> resolved = WriteTarget(path);
  if (!resolved) return resolved.problem();
  const std::filesystem::path& target = resolved.value();
  // A link's end is replaced only when it is a file: never a device, a
  // FIFO or a folder that the link leads to (a save linked to /dev/null).
  struct stat st {};
  if (target != path && ::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    return FileProblem{path.string(), "its link's target " + target.string() + " is not a regular file"};
  Status written = WriteFileAtomicAt(target, bytes);
  if (!written && target != path) {
    // Said of the file the caller names: its link, and where it leads.
    FileProblem problem = written.problem();
    problem.reason = "its link's target " + target.string() + " cannot be written: " + problem.reason;
    problem.path = path.string();
    return problem;
  }
  return written;
}

namespace {

Status WriteFileAtomicAt(const std::filesystem::path& path, std::string_view bytes) {
  // One fixed name per target (the single-instance lock keeps writers
  // apart): a write that a kill cut short leaves one stray file, which the
  // next write replaces, not one more each time.
  const std::filesystem::path tmp = TemporaryFor(path);
  // Whatever stands there is ours from an earlier write, or planted: a link
  // there must not carry the bytes elsewhere. unlink never follows a link,
  // and a folder there is left alone (the create then fails).
  struct stat st {};
  if (::lstat(tmp.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(tmp.c_str()) != 0)
    return SystemProblem(tmp);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return SystemProblem(tmp);
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      FileProblem problem = SystemProblem(tmp);
      ::close(fd);
      ::unlink(tmp.c_str());
      return problem;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) {
    FileProblem problem = SystemProblem(tmp);
    ::close(fd);
    ::unlink(tmp.c_str());
    return problem;
  }
  if (::close(fd) != 0) {
    FileProblem problem = SystemProblem(tmp);
    ::unlink(tmp.c_str());
    return problem;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    FileProblem problem = SystemProblem(path);
    ::unlink(tmp.c_str());
    return problem;
  }
  return Ok();
}

}  // namespace

}  // namespace lv
