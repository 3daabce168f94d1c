/*
 * Converts text between UTF-8 and a named code page, with a few UTF-8 helpers beside it. Names
 * that cp932 claims go to its own converter and the rest to other_codepage. TryDecodeToUtf8 leaves
 * bad text for its caller to find in the result, while DecodeToUtf8 and EncodeFromUtf8 pass theirs
 * through Checked, which fails with the byte position.
 */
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
  // An unknown name fails even here; only bad text is left to the caller.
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

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+20AC comes out as E2 82 AC: 4 bits, then 6, then 6.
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

std::u32string DecodeUtf8(const std::string& text) {
  std::u32string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    unsigned char c = p[i];
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    // Continuation bytes the lead byte calls for: E2 >> 4 is 14, so 2. A stray 80 gives -1.
    int extra = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= n) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    // Keeps the lead byte's payload bits: with extra 2 the mask is 0x0F, so E2 leaves 2.
    char32_t cp = c & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      unsigned char d = p[i + k];
      if ((d & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (d & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Overlong forms fall below the minimum for their length: C0 80 gives 0, under 0x80. Skipping
    // a single byte lets a valid character right after a broken lead still be decoded.
    if (!ok || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

size_t Utf8Length(std::string_view utf8) {
  size_t n = 0;
  // Counting all but continuation bytes gives the number of code points in valid UTF-8.
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace lv
