// SPDX-License-Identifier: MIT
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
  // Moved explicitly because a member of a local object is otherwise copied on return.
  return std::move(r.text);
}

}  // namespace

bool IsKnownCodepage(const std::string& codepage) {
  if (codepage.empty()) return false;  // iconv would take "" as the locale's
  return cp932::IsName(codepage) || other_codepage::Known(codepage);
}

// Only an unknown name throws here. Text that fails to convert comes back with problem and at set,
// while DecodeToUtf8 turns the same result into a Failure through Checked.
Converted TryDecodeToUtf8(std::string_view bytes, const std::string& codepage) {
  if (cp932::IsName(codepage)) return cp932::Decode(bytes);
  Converted r;
  if (codepage.empty() || !other_codepage::Decode(bytes, codepage, r)) Fail("unknown code page: " + codepage);
  return r;
}

std::string DecodeToUtf8(std::string_view bytes, const std::string& codepage) {
  return Checked(TryDecodeToUtf8(bytes, codepage), codepage);
}

// The offset in a failure counts bytes of the UTF-8 input, not of the encoded output.
std::string EncodeFromUtf8(std::string_view utf8, const std::string& codepage) {
  if (cp932::IsName(codepage)) return Checked(cp932::Encode(utf8), codepage);
  Converted r;
  if (codepage.empty() || !other_codepage::Encode(utf8, codepage, r)) Fail("unknown code page: " + codepage);
  return Checked(std::move(r), codepage);
}

// The value itself is not checked, so the caller passes a real code point. U+3042 takes the
// three-byte branch: 0x3042 >> 12 is 3, giving E3, and the two six-bit groups 01 and 02 give 81
// and 82.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

size_t Utf8SequenceLength(std::string_view s, size_t i) {
  const auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = at(i);
  const size_t left = s.size() - i;
  // Tests k against left first, so a sequence cut short by the end gives 0 without reading past
  // it. The bounds lo and hi narrow the second byte for the leads that need it.
  auto cont = [&](size_t k, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    return k < left && at(i + k) >= lo && at(i + k) <= hi;
  };
  if (c < 0x80) return 1;
  // C0 and C1 are left out because they could only begin overlong forms of ASCII.
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  // A second byte below A0 would be an overlong form of a code point under U+0800.
  if (c == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
  if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return cont(1) && cont(2) ? 3 : 0;
  // ED A0 80 would be U+D800, the first surrogate, so the second byte ends at 9F.
  if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
  if (c == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
  if (c >= 0xF1 && c <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
  // F4 90 80 80 would be U+110000, one past the last code point.
  if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
  return 0;
}

std::u32string DecodeUtf8(const std::string& text) {
  std::u32string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t i = 0;
  while (i < text.size()) {
    const size_t n = Utf8SequenceLength(text, i);
    if (n == 0) {
      out.push_back(U'\uFFFD');
      // Advances a single byte, so a cut-off E3 81 becomes two U+FFFD.
      ++i;
      continue;
    }
    // The shift leaves the lead's payload bits: 1F for two bytes, 0F for three, 07 for four.
    char32_t cp = n == 1 ? p[i] : p[i] & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (p[i + k] & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

// Counts the bytes that are not continuation bytes, without validating. On malformed text this can
// differ from DecodeUtf8: a stray 80 counts as nothing here but yields a U+FFFD there.
size_t Utf8Length(std::string_view utf8) {
  size_t n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace lv
