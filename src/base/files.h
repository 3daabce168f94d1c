// SPDX-License-Identifier: MIT
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "base/result.h"

namespace lv {

// Bounds on the bytes read of each kind of file, well above any real file of
// its kind: a file from a stranger can name /dev/zero or a 2 GiB file.
inline constexpr size_t kGameFileLimit = size_t{16} << 20;
inline constexpr size_t kSettingsLimit = size_t{64} << 10;
inline constexpr size_t kSaveLimit = size_t{64} << 10;
inline constexpr size_t kWaveLimit = size_t{64} << 20;
inline constexpr size_t kTuneLimit = size_t{16} << 20;
inline constexpr size_t kPictureLimit = size_t{64} << 20;
inline constexpr size_t kScriptLimit = size_t{16} << 20;

// A bound as people say it ("16 MB", "4 KB"), for messages.
std::string SizeText(size_t bytes);

// A regular file (links to one are fine) opened for reading without
// blocking, so that a FIFO or a device cannot stall the player, and read in
// pieces up to a bound. Its problems are "PATH: REASON" with the system's
// reason; `opened` tells a file that could not be opened at all (missing,
// no permission, not a regular file) from one that failed while it was
// read, after which it reads nothing more.
class BoundedFile {
 public:
  static Result<std::unique_ptr<BoundedFile>> Open(const std::filesystem::path& path, size_t limit);
  ~BoundedFile();
  BoundedFile(const BoundedFile&) = delete;
  BoundedFile& operator=(const BoundedFile&) = delete;

  // Appends up to `most` more bytes to `out`, never past the bound: how
  // many (0: the file has ended, or the bound is reached), or the read's
  // problem.
  Result<size_t> ReadInto(std::string& out, size_t most);
  // Whether the bound has been reached and the file holds more.
  Result<bool> Truncated();
  size_t Limit() const { return limit_; }
  // The size fstat gave when the file was opened: a hint only (a /proc
  // file says 0, a file may grow).
  size_t StatSize() const { return statSize_; }
  const std::filesystem::path& Path() const { return path_; }

 private:
  BoundedFile(const std::filesystem::path& path, size_t limit) : path_(path), limit_(limit) {}
  // The problem of `error` (0: not a regular file); the file is closed.
  FileProblem Problem(int error, bool opened);
  std::filesystem::path path_;
  size_t limit_;
  size_t read_ = 0;
  int fd_ = -1;
  int truncated_ = -1;  // unknown until asked at the bound
  size_t statSize_ = 0;
};

struct FilePrefix {
  std::string bytes;       // at most the limit's worth
  bool truncated = false;  // the file holds more than that
};

// Reads at most `limit` bytes of a regular file, as BoundedFile does: the
// bytes, or the problem (the system's reason and errno, and whether the
// file opened at all).
Result<FilePrefix> ReadFilePrefix(const std::filesystem::path& path, size_t limit);

// Writes a temporary file beside the target and renames it over the target,
// so a crash or a full disk leaves either the old file or the new one, never
// a truncated one. The problem names the file the system refused (the
// temporary one, or the target for the rename). A link at `path` (the
// user's, root's or its folder owner's) is written through: the file it leads to is replaced, beside
// itself, and the link stays; a dangling one is written where it points
// when that folder exists. When the link's target cannot be written, or is
// no regular file (a device, a FIFO, a folder), the problem names `path`
// and the target, and nothing is replaced.
Status WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes);

// The file a write of `path` replaces: `path`, or the end of the links that
// stand there; a problem for a loop of links or one another user made.
Result<std::filesystem::path> WriteTarget(const std::filesystem::path& path);

// The temporary name WriteFileAtomic uses for a target: one fixed, short
// name per target.
std::filesystem::path TemporaryFor(const std::filesystem::path& path);

}  // namespace lv
