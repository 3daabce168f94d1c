// SPDX-License-Identifier: MIT
#include "scenes/hero_moves.h"

#include "shell/cells.h"

namespace lv {

int16_t Sign(int16_t v) { return static_cast<int16_t>((v > 0) - (v < 0)); }

bool EitherWall(const GameState& s, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  const bool a = WallAt(s, x1, y1);
  const bool b = WallAt(s, x2, y2);
  return a || b;
}

int16_t CellStart(int16_t v) { return Mul16(IntDiv(v, 32), 32); }

void MoveAcross(GameState& s) {
  s.PlayerX = Add16(s.PlayerX, s.SpeedX);
  // Left wall, then right wall with the position the left one left; both run
  // whichever way the hero moves.
  if (EitherWall(s, s.PlayerX, s.PlayerY, s.PlayerX, Add16(s.PlayerY, 31))) {
    s.PlayerX = Add16(CellStart(s.PlayerX), 32);
    s.SpeedX = 0;
  }
  if (EitherWall(s, Add16(s.PlayerX, 31), s.PlayerY, Add16(s.PlayerX, 31), Add16(s.PlayerY, 31))) {
    s.PlayerX = CellStart(s.PlayerX);
    s.SpeedX = 0;
  }
}

void FallPose(GameState& s) {
  // Sinking by one pixel is the resting cycle on a floor, not a fall.
  if (s.SpeedY >= 2) {
    s.Walking = kOff;
    s.Pose = 2;
  }
}

void MoveDown(GameState& s) {
  s.PlayerY = Add16(s.PlayerY, s.SpeedY);
  if (s.SpeedY < s.MaxFall) s.SpeedY = Add16(s.SpeedY, 1);
  if (EitherWall(s, s.PlayerX, s.PlayerY, Add16(s.PlayerX, 31), s.PlayerY)) {
    s.PlayerY = Add16(CellStart(s.PlayerY), 32);
    s.SpeedY = 0;
    s.Airborne = kOff;
    s.Pose = 2;
  }
}

}  // namespace lv
