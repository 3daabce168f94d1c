#include "base/codepage.h"

#include <utility>

#include "base/codepage_other.h"
#include "base/cp932.h"
#include "base/failure.h"

namespace lv {

namespace {

// `name` is the code page the text is not valid in.
std::string Checked(Converted r, const std::string& name) {
  if (r.problem == Converted::Problem::kCutOff)
    Fail("text cut off inside a character at byte " + std::to_string(r.at));
  if (r.problem == Converted::Problem::kInvalid)
    Fail("text not valid in " + name + " at byte " + std::to_string(r.at));
  return std::move(r.text);
}

}  // namespace

bool IsKnownCodepage(const std::string& codepage) {
  if (codepage.empty()) return false;  // iconv would take "" as the locale's
  return cp932::IsName(codepage) || other_codepage::Known(codepage);
}

Converted TryDecodeToUtf8(std::string_view bytes, const std::string& codepage) {
  if (cp932::IsName(codepage)) return cp932::Decode(bytes);
  Converted r;
  if (codepage.empty() || !other_codepage::Decode(bytes, codepage, r)) Fail("unknown code page: " + codepage);
  return r;
}

std::string DecodeToUtf8(std::string_view bytes, const std::string& codepage) {
  return Checked(TryDecodeToUtf8(bytes, codepage), codepage);
}

std::string EncodeFromUtf8(std::string_view utf8, const std::string& codepage) {
  if (cp932::IsName(codepage)) return Checked(cp932::Encode(utf8), codepage);
  Converted r;
  if (codepage.empty() || !other_codepage::Encode(utf8, codepage, r)) Fail("unknown code page: " + codepage);
  return Checked(std::move(r), codepage);
}

size_t Utf8Length(std::string_view utf8) {
  size_t n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace lv
