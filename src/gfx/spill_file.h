// SPDX-License-Identifier: MIT
#pragma once
// Where the tiled view buffer's tiles go past its memory bounds: an
// unlinked file in the temporary folder ($TMPDIR, else /tmp), so that
// nothing is left behind whatever ends the process. Each record is
// compressed (where the build has zlib) and kept in an extent of a power
// of two bytes, each size with its list of free ones, so space freed is
// used again.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct z_stream_s;

namespace lv {

class SpillFile {
 public:
  // A record in the file: `bytes` at At() hold `words` words (at most
  // 2^16 - 1), compressed when fewer than their own size. Small, as a
  // level's every tile may have one.
  struct Extent {
    uint32_t at64 = 0;  // the offset in units of 64 bytes
    uint16_t bytes = 0, words = 0;
    uint64_t At() const { return uint64_t{at64} << 6; }
  };

  SpillFile();
  SpillFile(const SpillFile&) = delete;
  SpillFile& operator=(const SpillFile&) = delete;
  ~SpillFile();

  // Writes the words to the file (opened on first use). False when no
  // file can be used, now or from an earlier failure: the caller keeps the
  // record in memory. The first failure of the process is said on stderr
  // with its reason.
  bool Put(const uint32_t* words, uint32_t n, Extent& out);
  // The record's words into `out`; a read that fails is a Failure.
  void Get(const Extent& e, std::vector<uint32_t>& out) const;
  // The extent may be used again.
  void Free(const Extent& e);
  // The file's size: every extent handed out, free or not.
  uint64_t End() const { return end_; }

  // The folder a new file goes to.
  static std::string Folder();
  // The next refusal is said even if one was (for tests).
  static void SayNextRefusal();

 private:
  static constexpr int kMinClass = 6, kMaxClass = 16;  // 64 B to 64 KB
  static int ClassOf(uint32_t bytes) {
    int c = kMinClass;
    while ((uint32_t{1} << c) < bytes) ++c;
    return c;
  }
  bool Open();
  void Refuse(const std::string& why);

  int fd_ = -1;
  bool failed_ = false;
  uint64_t end_ = 0;
  std::string folder_;
  std::array<std::vector<uint64_t>, kMaxClass + 1> free_;
  std::vector<unsigned char> packed_;
  mutable std::vector<unsigned char> read_;
  // The compressor's and the decompressor's state, made once.
  std::unique_ptr<z_stream_s> zip_;
  mutable std::unique_ptr<z_stream_s> unzip_;
};

}  // namespace lv
