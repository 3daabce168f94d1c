// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

#include "shell/game.h"

namespace lv {

// The key-down test: GetAsyncKeyState's contract through the platform. A key
// code outside 0 to 255 (only a hand-edited settings file holds one) is
// never down.
bool KeyIsDown(Game& game, int16_t key);

// Stores the current FrameCount in the key's entry when the key is up.
void ResetKeyGate(Game& game, uint8_t key);

}  // namespace lv
