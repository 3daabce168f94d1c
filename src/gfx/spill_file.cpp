// SPDX-License-Identifier: MIT
#include "gfx/spill_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if LV_SPILL_ZLIB
#include <zlib.h>
#else
// Moves arrays of 32-bit words out of memory into a temporary file and reads them back, packed by
// zlib where the build has it. Put opens the file on first use, writes into a freed or new slot
// and hands back an Extent, which Get needs for reading and Free for giving the slot up. A failed
// open or write makes this and later Put calls return false, so the caller must keep its data; a
// failed read goes to Fail instead.
struct z_stream_s {};
#endif

#include "base/failure.h"
#include "base/report.h"

namespace lv {

namespace {

// Said once a process: every view buffer after the first would say the
// same.
std::atomic<bool> refusalSaid{false};

// Continues after short writes and retries interrupted ones. A write of zero bytes sets no errno,
// so it is reported as a full disk rather than looping forever.
bool WriteAll(int fd, const unsigned char* data, size_t bytes, uint64_t at, int& error) {
  size_t done = 0;
  while (done < bytes) {
    const ssize_t put = ::pwrite(fd, data + done, bytes - done, static_cast<off_t>(at + done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      error = put < 0 ? errno : ENOSPC;
      return false;
    }
    done += static_cast<size_t>(put);
  }
  return true;
}

}  // namespace

SpillFile::SpillFile() = default;

SpillFile::~SpillFile() {
  if (fd_ >= 0) ::close(fd_);
#if LV_SPILL_ZLIB
  if (zip_) deflateEnd(zip_.get());
  if (unzip_) inflateEnd(unzip_.get());
#endif
}

std::string SpillFile::Folder() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

void SpillFile::SayNextRefusal() { refusalSaid = false; }

// The failed state belongs to this object, but the message is shared by the process; the atomic
// exchange lets one caller through even when several threads refuse at once.
void SpillFile::Refuse(const std::string& why) {
  failed_ = true;
  if (!refusalSaid.exchange(true))
    ReportLine("the view buffer keeps its tiles in memory from now on: " + why);
}

bool SpillFile::Open() {
  folder_ = Folder();
  // An unnamed file where the system has them; else a named one, unlinked
  // at once.
#ifdef O_TMPFILE
  fd_ = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#else
  // Sends builds without O_TMPFILE into the named fallback below.
  errno = EOPNOTSUPP;
#endif
  // These errors suggest that unnamed files are unsupported here; others, such as a missing
  // folder, would defeat a named file too and go straight to the refusal.
  if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    std::string name = folder_ + "/leapvista-view-XXXXXX";
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ >= 0) ::unlink(name.c_str());
  }
  if (fd_ < 0) {
    Refuse("no temporary file in " + folder_ + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

bool SpillFile::Put(const uint32_t* words, uint32_t n, Extent& out) {
  if (n > UINT16_MAX || failed_ || (fd_ < 0 && !Open())) return false;
  const size_t raw = size_t{n} * sizeof(uint32_t);
  const unsigned char* data = reinterpret_cast<const unsigned char*>(words);
  size_t bytes = raw;
#if LV_SPILL_ZLIB
  // The fastest level: a tile's differences are trails and text, which
  // it packs several times over at a fraction of the cost of the better
  // ones.
  if (!zip_) {
    zip_ = std::make_unique<z_stream>();
    if (deflateInit(zip_.get(), 1) != Z_OK) zip_.reset();
  } else {
    deflateReset(zip_.get());
  }
  if (zip_) {
    // With deflateBound's room, a single Z_FINISH call can complete the stream.
    packed_.resize(deflateBound(zip_.get(), static_cast<uLong>(raw)));
    zip_->next_in = const_cast<Bytef*>(data);
    zip_->avail_in = static_cast<uInt>(raw);
    zip_->next_out = packed_.data();
    zip_->avail_out = static_cast<uInt>(packed_.size());
    // Packed data is kept only when strictly smaller, because Get takes a byte count equal to the
    // raw size to mean unpacked words.
    if (deflate(zip_.get(), Z_FINISH) == Z_STREAM_END && zip_->total_out < raw) {
      data = packed_.data();
      bytes = zip_->total_out;
    }
  }
#endif
  const int cls = ClassOf(static_cast<uint32_t>(bytes));
  auto& free = free_[static_cast<size_t>(cls)];
  uint64_t at = end_;
  const bool reused = !free.empty();
  // 256 GB: past that the records stay in memory.
  if (!reused && (end_ >> 6) > UINT32_MAX) return false;
  if (reused) {
    at = free.back();
    free.pop_back();
  }
  int error = 0;
  if (!WriteAll(fd_, data, bytes, at, error)) {
    // A full folder: this record and the rest stay in memory.
    if (reused) free.push_back(at);
    Refuse("its temporary file in " + folder_ + " cannot grow: " + std::strerror(error));
    return false;
  }
  // Advances by the whole slot, not the bytes used, so any later record of that class fits.
  // Waiting until the write succeeds means a failed one claims no space.
  if (!reused) end_ += uint64_t{1} << cls;
  out = Extent{static_cast<uint32_t>(at >> 6), static_cast<uint16_t>(bytes), static_cast<uint16_t>(n)};
  return true;
}

void SpillFile::Get(const Extent& e, std::vector<uint32_t>& out) const {
  out.resize(e.words);
  const size_t raw = size_t{e.words} * sizeof(uint32_t);
  unsigned char* into = reinterpret_cast<unsigned char*>(out.data());
  // Packed records go through a scratch buffer; raw ones are read straight into the result.
  if (e.bytes < raw) {
    read_.resize(e.bytes);
    into = read_.data();
  }
  size_t done = 0;
  while (done < e.bytes) {
    const ssize_t got = ::pread(fd_, into + done, e.bytes - done, static_cast<off_t>(e.At() + done));
    if (got < 0 && errno == EINTR) continue;
    // The file was written and checked: this is a failing disk.
    if (got <= 0) Fail(std::string("reading back the view buffer's spilled tiles: ") + std::strerror(got ? errno : EIO));
    done += static_cast<size_t>(got);
  }
  if (e.bytes == raw) return;
#if LV_SPILL_ZLIB
  if (!unzip_) {
    unzip_ = std::make_unique<z_stream>();
    if (inflateInit(unzip_.get()) != Z_OK) unzip_.reset();
  } else {
    inflateReset(unzip_.get());
  }
  if (unzip_) {
    unzip_->next_in = read_.data();
    unzip_->avail_in = e.bytes;
    unzip_->next_out = reinterpret_cast<Bytef*>(out.data());
    unzip_->avail_out = static_cast<uInt>(raw);
    if (inflate(unzip_.get(), Z_FINISH) == Z_STREAM_END && unzip_->total_out == raw) return;
  }
#endif
  // A build without zlib also ends here if a record is shorter than its words.
  Fail("reading back the view buffer's spilled tiles: a record does not unpack");
}

// The class is worked out again from the byte count, so the extent must be unchanged. Free it once
// and don't read it afterwards: the next Put of that class takes the slot freed last.
void SpillFile::Free(const Extent& e) {
  if (e.bytes) free_[static_cast<size_t>(ClassOf(e.bytes))].push_back(e.At());
}

}  // namespace lv
