#include "base/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

#include "base/failure.h"

namespace lv {

namespace {

std::string Convert(std::string_view in, const std::string& from, const std::string& to) {
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) Fail("unknown code page: " + (from == "UTF-8" ? to : from));
  std::string out;
  std::vector<char> buf(4096);
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  while (left > 0) {
    char* dst = buf.data();
    size_t room = buf.size();
    size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buf.data(), dst - buf.data());
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      size_t offset = in.size() - left;
      iconv_close(cd);
      if (errno == EINVAL) Fail("text cut off inside a character at byte " + std::to_string(offset));
      Fail("text not valid in " + (from == "UTF-8" ? to : from) + " at byte " + std::to_string(offset));
    }
  }
  char* dst = buf.data();
  size_t room = buf.size();
  iconv(cd, nullptr, nullptr, &dst, &room);
  out.append(buf.data(), dst - buf.data());
  iconv_close(cd);
  return out;
}

}  // namespace

bool IsKnownCodepage(const std::string& codepage) {
  if (codepage.empty()) return false;  // iconv would take "" as the locale's
  iconv_t cd = iconv_open("UTF-8", codepage.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(cd);
  return true;
}

std::string DecodeToUtf8(std::string_view bytes, const std::string& codepage) {
  return Convert(bytes, codepage, "UTF-8");
}

std::string EncodeFromUtf8(std::string_view utf8, const std::string& codepage) {
  return Convert(utf8, "UTF-8", codepage);
}

size_t Utf8Length(std::string_view utf8) {
  size_t n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace lv
