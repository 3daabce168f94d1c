// SPDX-License-Identifier: MIT
// Writes the glyph file of a build that has no font library (the browser's):
// the desktop's FreeType renderer draws every glyph, so the file gives the
// same pixels. Run from a native build:
//
//     leapvista-glyphs OUT.bin
//
// (the CMake target lv_glyphs does it and puts the font's licence beside the
// file). The font is the one the desktop finds through fontconfig; it must be
// IPA Gothic, whose licence the build ships with the file.
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "base/codepage.h"
#include "base/files.h"
#include "media/text/freetype/text_freetype.h"

namespace {

// The sizes the scenes draw text at. The title's size carries whatever text
// the game file holds, so it has every character CP932 decodes to; the others
// carry fixed words and numbers, so printable ASCII covers them.
constexpr int kSizes[] = {14, 16, 18, 34, 40};
constexpr int kTitleSize = 18;
constexpr const char* kFamily = "IPAGothic";

std::set<char32_t> Cp932Characters() {
  std::set<char32_t> out;
  auto add = [&](const std::string& bytes) {
    lv::Converted r = lv::TryDecodeToUtf8(bytes, "CP932");
    if (r.problem == lv::Converted::Problem::kNone)
      for (char32_t c : lv::DecodeUtf8(r.text)) out.insert(c);
  };
  for (int a = 0; a < 256; ++a) {
    add(std::string(1, static_cast<char>(a)));
    for (int b = 0; b < 256; ++b) add(std::string{static_cast<char>(a), static_cast<char>(b)});
  }
  return out;
}

bool FitsSigned8(int v) { return v >= -128 && v <= 127; }

// One glyph in the file's form (see media/text/glyph_file.h); false when it does
// not fit the field widths.
bool AppendGlyph(std::string& out, char32_t cp, const lv::FreeTypeText::Shape& shape) {
  int left = 0, top = 0, right = 0, bottom = 0;
  if (!shape.runs.empty()) {
    left = top = 1 << 20;
    right = bottom = -(1 << 20);
    for (const lv::GlyphRun& r : shape.runs) {
      left = std::min(left, r.x0);
      right = std::max(right, r.x1);
      top = std::min(top, r.dy);
      bottom = std::max(bottom, r.dy + 1);
    }
  }
  const int w = right - left, h = bottom - top;
  if (!FitsSigned8(shape.advance) || !FitsSigned8(left) || !FitsSigned8(top) || w > 255 || h > 255)
    return false;
  out += static_cast<char>(cp & 0xFF);
  out += static_cast<char>((cp >> 8) & 0xFF);
  out += static_cast<char>((cp >> 16) & 0xFF);
  out += static_cast<char>(shape.advance);
  out += static_cast<char>(left);
  out += static_cast<char>(top);
  out += static_cast<char>(w);
  out += static_cast<char>(h);
  std::string bits((static_cast<size_t>(w) * h + 7) / 8, '\0');
  for (const lv::GlyphRun& r : shape.runs)
    for (int x = r.x0; x < r.x1; ++x) {
      const size_t i = static_cast<size_t>(r.dy - top) * w + (x - left);
      bits[i >> 3] = static_cast<char>(bits[i >> 3] | (0x80 >> (i & 7)));
    }
  out += bits;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: leapvista-glyphs OUT.bin\n");
    return 2;
  }
  auto font = lv::FreeTypeText::FromFontconfig();
  std::unique_ptr<lv::FreeTypeText> text = font ? std::move(font.value().text) : nullptr;
  if (!text || !text->HasJapanese() || text->Family() != kFamily) {
    std::fprintf(stderr,
                 "leapvista-glyphs: the desktop's font is %s, not %s (install fonts-ipafont-gothic)\n",
                 text ? text->Path().c_str() : "missing", kFamily);
    return 1;
  }
  // A character the face lacks: FreeType draws its missing-glyph shape.
  char32_t missing = 0x10FFFD;
  while (text->HasGlyph(missing)) --missing;

  std::set<char32_t> ascii;
  for (char32_t c = 0x20; c < 0x7F; ++c) ascii.insert(c);
  const std::set<char32_t> title = Cp932Characters();

  std::string out = "LVGLYPH1";
  out += static_cast<char>(std::size(kSizes));
  size_t glyphs = 0;
  for (int points : kSizes) {
    const std::set<char32_t>& chars = points == kTitleSize ? title : ascii;
    const int ascent = text->Ascent(points);
    if (!FitsSigned8(ascent)) {
      std::fprintf(stderr, "leapvista-glyphs: ascent %d at %d points does not fit the file\n", ascent,
                   points);
      return 1;
    }
    out += static_cast<char>(points);
    out += static_cast<char>(ascent);
    const uint32_t count = static_cast<uint32_t>(chars.size());
    for (int k = 0; k < 4; ++k) out += static_cast<char>((count >> (8 * k)) & 0xFF);
    bool ok = AppendGlyph(out, 0, text->GlyphShape(points, missing));
    for (char32_t c : chars) ok = ok && AppendGlyph(out, c, text->GlyphShape(points, c));
    if (!ok) {
      std::fprintf(stderr, "leapvista-glyphs: a glyph at %d points does not fit the file\n", points);
      return 1;
    }
    glyphs += chars.size() + 1;
  }
  if (const lv::Status written = lv::WriteFileAtomic(argv[1], out); !written) {
    std::fprintf(stderr, "leapvista-glyphs: %s\n", written.problem().Line().c_str());
    return 1;
  }
  std::printf("leapvista-glyphs: %zu glyphs from %s, %zu bytes -> %s\n", glyphs, text->Path().c_str(),
              out.size(), argv[1]);
  return 0;
}
