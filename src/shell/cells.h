// SPDX-License-Identifier: MIT
#pragma once
// The map's cell codes, and the lookup shared by the scenes that move
// actors over the map.
#include <cstdint>

#include "shell/game_state.h"

namespace lv {

// Codes 0 to 6 have a meaning; the loader turns 1, 4 and 5 into the start
// and the enemies' homes and leaves them empty to walk through; a code past
// 6 is a decoration.
constexpr int16_t kCellEmpty = 0;
constexpr int16_t kCellStart = 1;
constexpr int16_t kCellWall = 2;
constexpr int16_t kCellHazard = 3;
constexpr int16_t kCellFlyer = 4;
constexpr int16_t kCellWalker = 5;
constexpr int16_t kCellGoal = 6;

// The cell under the level point (x, y): TileMap(y \ 32, x \ 32), the
// division rounded toward zero (so -31 to -1 fall into row or column 0).
// A point beyond the array reads as a wall: a hero or an enemy that slips out
// of the map through a gap is held there like by any wall, instead of making
// every later frame fail at its first lookup.
inline int16_t CellAt(const GameState& s, int64_t x, int64_t y) {
  const int64_t row = y / 32, col = x / 32;
  if (!s.TileMap.Contains(row, col)) return kCellWall;
  return s.TileMap.At(row, col);
}

inline bool WallAt(const GameState& s, int64_t x, int64_t y) { return CellAt(s, x, y) == kCellWall; }

}  // namespace lv
