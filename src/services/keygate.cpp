// SPDX-License-Identifier: MIT
#include "services/keygate.h"

namespace lv {

// Polls keys by code and stamps released ones with the frame count; a held key keeps its older
// stamp.
bool KeyIsDown(Game& game, int16_t key) {
  if (key < 0 || key > 255) return false;
  return game.platform.keyboard->KeyDown(key);
}

void ResetKeyGate(Game& game, uint8_t key) {
  if (!KeyIsDown(game, key)) game.state.KeyGate[key] = game.state.FrameCount;
}

}  // namespace lv
