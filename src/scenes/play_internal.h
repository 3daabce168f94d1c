// SPDX-License-Identifier: MIT
#pragma once
// The steps of one play frame, in the units that hold them.
#include "base/checked.h"
#include "shell/game.h"

namespace lv {

// Flyers: border tests, the four wall pairs, the move, the touch.
void MoveFlyers(Game& game);
// Walkers: border test, move, turn test, stomp, touch.
void MoveWalkers(Game& game);
// Goal, time limit and hazard on the 12 x 2 patch in the middle of the hero.
void TestTileEvents(Game& game);

// a < b + n and a > b - n, each side in 16 bits as the game computes it.
inline bool Near16(int16_t a, int16_t b, int16_t n) {
  const int16_t hi = Add16(b, n);
  const int16_t lo = Sub16(b, n);
  return a < hi && a > lo;
}

}  // namespace lv
