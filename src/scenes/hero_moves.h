// SPDX-License-Identifier: MIT
#pragma once
// The hero's movement steps that the play frame and the end-of-stage hop
// share, in the order both run them.
#include <cstdint>

#include "shell/game_state.h"

namespace lv {

int16_t Sign(int16_t v);

// Both probes of a pair are always looked up (the original's Or has no short
// circuit), so an overflow in the second fails even when the first is a wall.
bool EitherWall(const GameState& s, int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// The hero's own cell column or row in pixels: (v \ 32) x 32.
int16_t CellStart(int16_t v);

// The move across, then the left and the right wall probe.
void MoveAcross(GameState& s);
// Falling faster than the resting cycle's sink shows the jumping pose.
void FallPose(GameState& s);
// The move down with gravity, then the ceiling probe.
void MoveDown(GameState& s);

}  // namespace lv
