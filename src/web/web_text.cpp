#include "web/web_text.h"


#include "base/report.h"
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
  ReportLine("no text will be drawn: " + error);
  return std::make_unique<NoText>();
}

}  // namespace lv
