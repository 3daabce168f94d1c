// SPDX-License-Identifier: MIT
#include "scenes/menu_common.h"

#include "base/checked.h"
#include "gfx/surface.h"
#include "services/keygate.h"

namespace lv {

namespace {
// Callers test this before indexing KeyGate, so a code outside the table never reaches it.
bool HasEntry(int16_t key) { return key >= 0 && key < kKeyGateSize; }
}  // namespace

bool MenuPressGate(Game& game, int16_t key, int32_t holdOff) {
  GameState& s = game.state;
  // Strictly below: a press taken at frame 100 with holdOff 10 stores 110, which by itself blocks
  // the key through frame 110.
  if (!KeyIsDown(game, key) || !HasEntry(key) || !(s.KeyGate[key] < s.FrameCount)) return false;
  s.KeyGate[key] = Add32(s.FrameCount, holdOff);
  return true;
}

void MenuArmRelease(Game& game, int16_t key) {
  GameState& s = game.state;
  if (KeyIsDown(game, key) && HasEntry(key) && s.KeyGate[key] < s.FrameCount) s.KeyGate[key] = 1;
}

bool MenuReleaseActs(Game& game, int16_t key) {
  GameState& s = game.state;
  // The key is asked whatever the entry holds, as the original's test did.
  const bool down = KeyIsDown(game, key);
  // The mark is only read here; it stays 1 until other code overwrites the entry.
  return !down && HasEntry(key) && s.KeyGate[key] == 1;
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
  // Index -1 fills the strip that the shift opens at the left, and at the top when moving down.
  // Moving up with shift 31, row 7 starts at 193 and still covers a 224-pixel view.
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
