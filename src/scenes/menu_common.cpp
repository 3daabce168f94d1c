#include "scenes/menu_common.h"

#include "base/checked.h"
#include "platform/surface.h"
#include "services/keygate.h"

namespace lv {

bool PressGate(Game& game, int16_t key, int32_t holdOff) {
  GameState& s = game.state;
  // Both operands are evaluated, as in the original's non-short-circuit
  // test: a key code outside the table fails here even when the key is up.
  bool down = KeyIsDown(game, key);
  bool expired = s.KeyGate[key] < s.FrameCount;
  if (!(down && expired)) return false;
  s.KeyGate[key] = Add32(s.FrameCount, holdOff);
  return true;
}

void ResetMenuKeys(Game& game) {
  GameState& s = game.state;
  ResetKeyGate(game, Narrow8(s.KeyJump));
  ResetKeyGate(game, Narrow8(s.KeyUp));
  ResetKeyGate(game, Narrow8(s.KeyDown));
}

void DrawMenuBackground(Game& game, bool downward) {
  const GameState& s = game.state;
  int32_t shift = s.FrameCount % 32;
  int32_t tileX = Mul32(32, s.GameLoaded);
  for (int32_t r = -1; r <= 7; ++r)
    for (int32_t c = -1; c <= 7; ++c) {
      int32_t x = 32 * c + shift;
      int32_t y = downward ? 32 * r + shift : 32 * r - shift;
      BitBlt(game.form.Picture1, x, y, 32, 32, game.form.Picture4, tileX, 0, RasterOp::SrcCopy);
    }
}

void DrawCursorDisc(Game& game, int16_t x, int16_t y) {
  DrawCircle(game.form.Picture1, x, y, 5, static_cast<Color>(game.state.Colors[6]));
}

}  // namespace lv
