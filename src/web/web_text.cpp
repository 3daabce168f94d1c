// SPDX-License-Identifier: MIT
#include "web/web_text.h"

#include "base/report.h"
#include "media/text/glyph_file.h"
#include "platform/null_platform.h"

namespace lv {

std::unique_ptr<TextRenderer> MakeWebText() {
  std::string error;
  // The page puts the glyph file served beside it here before start.
  std::unique_ptr<TextRenderer> text = GlyphFileText::Open("/program/glyphs.bin", error);
  if (text) return text;
  ReportLine("no text will be drawn: " + error);
  // A page served without its glyph file draws no text.
  return std::make_unique<NullText>();
}

}  // namespace lv
