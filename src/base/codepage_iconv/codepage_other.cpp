// SPDX-License-Identifier: MIT
#include "base/codepage_other.h"

#include <iconv.h>

#include <cerrno>
#include <utility>

namespace lv::other_codepage {

namespace {

// The last converter opened, kept for the next call: a game file is decoded
// line by line, and opening a converter costs far more than one line.
class Cached {
 public:
  ~Cached() { Close(); }
  // The cache keeps ownership of the converter: callers must not close it, and a call with another
  // pair of names closes it.
  iconv_t Get(const std::string& to, const std::string& from) {
    if (cd_ != kNoConverter && to == to_ && from == from_) {
      // Puts the converter back in its initial state, since a conversion that stopped at a problem
      // may have left it inside a shift sequence.
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      return cd_;
    }
    // If the open below fails, cd_ stays kNoConverter, and the test above then ignores the stale
    // names.
    Close();
    cd_ = iconv_open(to.c_str(), from.c_str());
    if (cd_ != kNoConverter) {
      to_ = to;
      from_ = from;
    }
    return cd_;
  }

 private:
  static inline const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
  void Close() {
    if (cd_ != kNoConverter) iconv_close(cd_);
    cd_ = kNoConverter;
  }
  iconv_t cd_ = kNoConverter;
  std::string to_, from_;
};

// False means only that no converter opened. Bad text returns true, with the problem recorded in
// out.
bool Convert(std::string_view in, const std::string& to, const std::string& from, Converted& out) {
  // One per thread, because a converter carries state between calls.
  thread_local Cached cache;
  iconv_t cd = cache.Get(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  Converted r;
  char buf[4096];
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  while (left > 0) {
    char* dst = buf;
    size_t room = sizeof buf;
    size_t n = iconv(cd, &src, &left, &dst, &room);
    r.text.append(buf, dst - buf);
    if (n == static_cast<size_t>(-1)) {
      // The buffer was full. iconv has already advanced src and left, so the loop resumes there:
      // 5000 ASCII bytes bound for UTF-8 come out as 4096, then 904.
      if (errno == E2BIG) continue;
      r.problem = errno == EINVAL ? Converted::Problem::kCutOff : Converted::Problem::kInvalid;
      // iconv stops with src at the start of the bad sequence: 3 bytes left of 10 means offset 7.
      r.at = in.size() - left;
      out = std::move(r);
      return true;
    }
  }
  char* dst = buf;
  size_t room = sizeof buf;
  // Writes the closing shift sequence that a stateful encoding such as ISO-2022-JP may need.
  iconv(cd, nullptr, nullptr, &dst, &room);
  r.text.append(buf, dst - buf);
  out = std::move(r);
  return true;
}

}  // namespace

// Opens a converter of its own, so the cached one is left in place.
bool Known(const std::string& codepage) {
  iconv_t cd = iconv_open("UTF-8", codepage.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(cd);
  return true;
}

bool Decode(std::string_view bytes, const std::string& codepage, Converted& out) {
  return Convert(bytes, "UTF-8", codepage, out);
}

bool Encode(std::string_view utf8, const std::string& codepage, Converted& out) {
  return Convert(utf8, codepage, "UTF-8", out);
}

}  // namespace lv::other_codepage
