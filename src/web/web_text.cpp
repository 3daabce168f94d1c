// SPDX-License-Identifier: MIT
#include "web/web_text.h"

#include "base/report.h"
#include "media/text/glyph_file.h"
#include "platform/null_platform.h"

namespace lv {

std::unique_ptr<TextRenderer> MakeWebText() {
  // The page puts the glyph file served beside it here before start.
  Result<std::unique_ptr<GlyphFileText>> text = GlyphFileText::Open("/program/glyphs.bin");
  if (text) return std::move(text.value());
  ReportLine("no text will be drawn: " + text.problem().Line());
  // A page served without its glyph file draws no text.
  return std::make_unique<NullText>();
}

}  // namespace lv
