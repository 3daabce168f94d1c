// SPDX-License-Identifier: MIT
#include "base/cp932.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

#include "base/ascii.h"

namespace lv::cp932 {

namespace {

#include "base/cp932_table.inc"

// Converts between CP932 and UTF-8 by table lookup. Decoding looks each byte up in kSingle, which
// gives a code point, kNone or kLead; after a lead byte, the lead picks a row of kPairs and the
// trail a column, where 0 means no character. Encoding validates each UTF-8 character, then looks
// it up in a reverse array built from the same tables on first use. Both directions stop at the
// first problem and return the text converted so far with the input offset.
constexpr uint16_t kNone = 0xFFFF, kLead = 0xFFFE;
constexpr int kTrailFirst = 0x40, kTrailLast = 0xFC, kTrails = kTrailLast - kTrailFirst + 1;

// Closes the gap between the two lead ranges so that rows are consecutive: 81 is row 0, 9F row 30,
// E0 row 31. The byte must already be known as a lead.
int LeadRow(unsigned char lead) { return lead < 0xE0 ? lead - 0x81 : lead - 0xE0 + (0xA0 - 0x81); }

// Code of every BMP code point (a single byte below 0x100), kNoCode where
// it has none: the first code that decodes to it, then the listed choices.
constexpr uint16_t kNoCode = 0xFFFF;  // FF is not a lead byte
const std::array<uint16_t, 0x10000>& EncodeTable() {
  // Built once, on the first call, and kept on the heap because it takes 128 KB.
  static const std::unique_ptr<std::array<uint16_t, 0x10000>> table = [] {
    auto t = std::make_unique<std::array<uint16_t, 0x10000>>();
    t->fill(kNoCode);
    // Single bytes go in first and a filled entry is not overwritten, so a one-byte code wins over
    // a pair, and among pairs the lowest code wins.
    for (int b = 0; b < 256; ++b)
      if (kSingle[b] != kNone && kSingle[b] != kLead && (*t)[kSingle[b]] == kNoCode) (*t)[kSingle[b]] = b;
    for (int b = 0; b < 256; ++b) {
      if (kSingle[b] != kLead) continue;
      const uint16_t* row = kPairs + LeadRow(static_cast<unsigned char>(b)) * kTrails;
      for (int i = 0; i < kTrails; ++i)
        if (row[i] != 0 && (*t)[row[i]] == kNoCode)
          (*t)[row[i]] = static_cast<uint16_t>(b << 8 | (kTrailFirst + i));
    }
    // Runs last so that the listed choices replace whatever the scans found first.
    for (const auto& choice : kEncodeChoices) (*t)[choice[0]] = choice[1];
    return t;
  }();
  return *table;
}

}  // namespace

bool IsName(std::string_view codepage) {
  static constexpr std::string_view kNames[] = {"CP932",     "WINDOWS-31J", "MS932",
                                                "SJIS-OPEN", "SJIS-WIN",    "CSWINDOWS31J"};
  for (std::string_view name : kNames)
    if (SameIgnoringAsciiCase(codepage, name)) return true;
  return false;
}

Converted Decode(std::string_view bytes) {
  Converted r;
  // A two-byte character commonly becomes three bytes of UTF-8; the string still grows when single
  // bytes expand further.
  r.text.reserve(bytes.size() * 3 / 2);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  for (size_t i = 0; i < n;) {
    const uint16_t single = kSingle[p[i]];
    if (single == kNone) {
      r.problem = Converted::Problem::kInvalid;
      r.at = i;
      return r;
    }
    if (single != kLead) {
      AppendUtf8(r.text, single);
      ++i;
      continue;
    }
    // Must come before the trail is read, which would otherwise lie past the end.
    if (i + 1 == n) {
      r.problem = Converted::Problem::kCutOff;
      r.at = i;
      return r;
    }
    const unsigned char trail = p[i + 1];
    // The range test keeps the index inside the lead's own row. For 82 A0 the index is 1 * 189 +
    // 96 = 285, which holds U+3042.
    const uint16_t cp = trail >= kTrailFirst && trail <= kTrailLast
                            ? kPairs[LeadRow(p[i]) * kTrails + (trail - kTrailFirst)]
                            : 0;
    if (cp == 0) {
      r.problem = Converted::Problem::kInvalid;
      r.at = i;
      return r;
    }
    AppendUtf8(r.text, cp);
    i += 2;
  }
  return r;
}

Converted Encode(std::string_view utf8) {
  Converted r;
  r.text.reserve(utf8.size());
  const auto& table = EncodeTable();
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  // Moves r out, so its result must be returned at once and r not used afterwards.
  auto stop = [&](Converted::Problem problem, size_t at) {
    r.problem = problem;
    r.at = at;
    return std::move(r);
  };
  for (size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    uint32_t cp;
    size_t count;
    if (c < 0x80) {
      cp = c;
      count = 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
      cp = c & 0x1F;
      count = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      count = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      count = 4;
    } else if (c >= 0xF8 && c <= 0xFD) {
      // The old five- and six-byte forms: never valid, but a text that ends
      // inside one is cut off, as glibc reads them.
      cp = 0x110000;
      count = c <= 0xFB ? 5 : 6;
    } else {
      return stop(Converted::Problem::kInvalid, i);
    }
    if (i + count > n) {
      // Cut off only when every byte there is could still begin this
      // character; otherwise it is malformed already.
      size_t k = 1;
      while (i + k < n && (p[i + k] & 0xC0) == 0x80) ++k;
      // At the end of the text, E3 81 is cut off, but E3 41 is invalid because 41 cannot continue
      // the character.
      return stop(i + k == n ? Converted::Problem::kCutOff : Converted::Problem::kInvalid, i);
    }
    size_t k = 1;
    for (; k < count && (p[i + k] & 0xC0) == 0x80; ++k) cp = (cp << 6) | (p[i + k] & 0x3F);
    // The shift finds overlong forms: by 11 for three bytes (below U+0800) and by 16 for four
    // (below U+10000). Two-byte ones were excluded by starting at C2.
    if (k < count || count > 4 || (count > 2 && (cp >> (5 * count - 4)) == 0) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return stop(Converted::Problem::kInvalid, i);
    if (cp >= 0xE0000 && cp <= 0xE007F) {
      i += count;
      continue;
    }
    // The table covers the BMP only; this bound also turns away values past U+10FFFF, which the
    // checks above let through.
    const uint16_t code = cp <= 0xFFFF ? table[cp] : kNoCode;
    if (code == kNoCode) return stop(Converted::Problem::kInvalid, i);
    if (code > 0xFF) r.text += static_cast<char>(code >> 8);
    r.text += static_cast<char>(code & 0xFF);
    i += count;
  }
  return r;
}

}  // namespace lv::cp932
