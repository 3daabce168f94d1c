// SPDX-License-Identifier: MIT
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/platform.h"

namespace lv {

// Text from a file of ready-made monochrome glyphs, for a build that has no
// font library: the same pixels FreeTypeText draws, for the sizes and
// characters the file holds (tools/make_glyphs.cpp writes it from
// FreeTypeText). A character the file lacks at a size it has is drawn as the
// font's missing-glyph shape; a size it lacks draws nothing.
//
// The file, all numbers little-endian:
//   "LVGLYPH1", u8 number of sizes, then for each size:
//     u8 points, i8 ascent (baseline below the line cell's top), u32 number
//     of glyphs, the missing-glyph shape, then the glyphs by rising code
//     point.
//   A glyph: u24 code point (0 for the missing-glyph shape), i8 advance,
//     i8 left and i8 top of its box relative to the pen on the baseline
//     (top negative above it), u8 width, u8 height, then width x height
//     bits row by row, first pixel in the high bit, the last byte padded.
class GlyphFileText : public TextRenderer {
 public:
  // The text, or why the bytes are not a whole glyph file (a problem
  // without a path).
  static Result<std::unique_ptr<GlyphFileText>> FromBytes(std::string bytes);
  // The same from a file; the problem names it.
  static Result<std::unique_ptr<GlyphFileText>> Open(const std::string& path);

  ~GlyphFileText() override;
  void Print(Canvas& dst, int x, int y, int points, Color color, const std::string& utf8) override;

  bool HasSize(int points) const;
  // The file has its own glyph for `cp` at `points`.
  bool HasGlyph(int points, char32_t cp) const;

 private:
  struct Impl;
  explicit GlyphFileText(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace lv
