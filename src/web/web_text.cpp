#include "web/web_text.h"

#include <cstdio>

#include "media/text/glyph_file.h"

namespace lv {

namespace {

// Draws nothing: for a page served without its glyph file.
class NoText : public TextRenderer {
 public:
  void Print(Surface&, int, int, int, Color, const std::string&) override {}
};

}  // namespace

std::unique_ptr<TextRenderer> MakeWebText() {
  std::string error;
  // The page puts the glyph file served beside it here before start.
  std::unique_ptr<TextRenderer> text = GlyphFileText::Open("/program/glyphs.bin", error);
  if (text) return text;
  std::fprintf(stderr, "leapvista: no text will be drawn: %s\n", error.c_str());
  return std::make_unique<NoText>();
}

}  // namespace lv
