#include "platform/web/web_text.h"

namespace lv {

namespace {

// Draws nothing: the browser build has no glyphs of its own yet.
class NoText : public TextRenderer {
 public:
  void Print(Surface&, int, int, int, Color, const std::string&) override {}
};

}  // namespace

std::unique_ptr<TextRenderer> MakeWebText() { return std::make_unique<NoText>(); }

}  // namespace lv
