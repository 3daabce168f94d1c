// SPDX-License-Identifier: MIT
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/result.h"
#include "media/text/glyph_runs.h"
#include "platform/platform.h"

namespace lv {

// Text output of the view buffer: a Japanese-capable sans found through
// fontconfig, drawn without anti-aliasing. Glyphs take the text colour and
// every other pixel keeps its colour; (x, y) is the top-left of the text's
// line cell (the baseline lies the face's ascender below y).
class FreeTypeText : public TextRenderer {
 public:
  // Opens the font file `path` (face `index`), or says why FreeType cannot.
  static Result<std::unique_ptr<FreeTypeText>> Open(const std::string& path, int index);

  // The font fontconfig finds, and a warning for stderr when it has no
  // Japanese glyphs.
  struct Found {
    std::unique_ptr<FreeTypeText> text;
    std::optional<std::string> warning;
  };
  // Asks fontconfig for "IPAGothic:lang=ja", then "sans-serif:lang=ja":
  // the first with Japanese glyphs, else the first found, else why none.
  static Result<Found> FromFontconfig();

  ~FreeTypeText() override;
  void Print(Canvas& dst, int x, int y, int points, Color color, const std::string& utf8) override;
  bool Bounds(int x, int y, int points, const std::string& utf8, int box[4]) override;
  bool PrintOutlined(Canvas& dst, int x, int y, int points, Color outline, Color color,
                     const std::string& utf8) override;

  // What Print draws for one character, and how far the pen moves.
  // For the tool that saves the glyphs of a build without FreeType.
  struct Shape {
    int advance = 0;
    std::vector<GlyphRun> runs;
  };
  Shape GlyphShape(int points, char32_t cp);
  // The baseline's distance below the line cell's top, in whole pixels.
  int Ascent(int points);
  // The face has its own glyph for `cp` (otherwise Print draws the
  // missing-glyph shape).
  bool HasGlyph(char32_t cp) const;
  // The face's family name.
  std::string Family() const;

  // How many glyphs have been rasterised so far (each once per size).
  long RasterisedGlyphs() const;
  // The font file in use.
  const std::string& Path() const;
  // Whether the face has glyphs for kana and common kanji.
  bool HasJapanese() const;

 private:
  struct Impl;
  explicit FreeTypeText(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace lv
