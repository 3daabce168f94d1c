// SPDX-License-Identifier: MIT
// The play frame's enemy steps and tile events.
#include <cstdlib>

#include "shell/cells.h"
#include "scenes/play_internal.h"
#include "services/sound.h"

namespace lv {

namespace {

// The border tests read the view buffer's outer size as the original read a
// picture box's Single-typed Width and Height.
bool OutsideBorder(int16_t pos, float outerSize) {
  const bool far = static_cast<float>(pos) > outerSize - 68.0f;
  const bool near = pos < 32;
  return far || near;
}

bool Wall(const GameState& s, int16_t x, int16_t y) { return WallAt(s, x, y); }
bool Empty(const GameState& s, int16_t x, int16_t y) { return CellAt(s, x, y) == kCellEmpty; }

// Where the outermost cells are walls, a border test and a wall probe cancel
// and the enemy walks on out of the map. As the last step of its movement it
// is put back at the nearest position whose box lies within the map's area,
// its speed on that axis pointing inward. True when it was put back.
int16_t Negate(int16_t v) { return Neg16(v); }
float Negate(float v) { return -v; }

template <typename Speed>
bool KeepInside(int16_t& pos, Speed& speed, int32_t last) {
  const int64_t limit = 32 * static_cast<int64_t>(last);
  if (pos < 0) {
    pos = 0;
    if (speed < 0) speed = Negate(speed);
    return true;
  }
  if (pos > limit) {
    pos = Narrow16(limit);
    if (speed > 0) speed = Negate(speed);
    return true;
  }
  return false;
}

void TurnWalker(GameState& s, int i) {
  s.WalkerSpeed[i] = -s.WalkerSpeed[i];
  s.WalkerFacing[i] = s.WalkerFacing[i] == 0 ? 1 : 0;
}

}  // namespace

void MoveFlyers(Game& game) {
  GameState& s = game.state;
  const float outerW = static_cast<float>(game.form.Picture1->OuterWidth());
  const float outerH = static_cast<float>(game.form.Picture1->OuterHeight());
  const int16_t last = s.LastFlyer;
  for (int i = 0; i <= last; ++i) {
    // Every test looks at the position before the move and negates on its
    // own: two that fire for the same speed cancel. That is how walls
    // reflect a flyer (a flat wall turns one speed, a lone corner both).
    if (OutsideBorder(s.FlyerX[i], outerW)) s.FlyerSpeedX[i] = Neg16(s.FlyerSpeedX[i]);
    if (OutsideBorder(s.FlyerY[i], outerH)) s.FlyerSpeedY[i] = Neg16(s.FlyerSpeedY[i]);
    const int16_t x = s.FlyerX[i], y = s.FlyerY[i];
    const int16_t x2 = Add16(x, 31), y2 = Add16(y, 31);
    const bool topLeft = Wall(s, x, y), bottomLeft = Wall(s, x, y2);
    const bool topRight = Wall(s, x2, y), bottomRight = Wall(s, x2, y2);
    if (topLeft || bottomLeft) s.FlyerSpeedX[i] = Neg16(s.FlyerSpeedX[i]);
    if (topRight || bottomRight) s.FlyerSpeedX[i] = Neg16(s.FlyerSpeedX[i]);
    if (topLeft || topRight) s.FlyerSpeedY[i] = Neg16(s.FlyerSpeedY[i]);
    if (bottomLeft || bottomRight) s.FlyerSpeedY[i] = Neg16(s.FlyerSpeedY[i]);

    s.FlyerX[i] = Add16(s.FlyerX[i], s.FlyerSpeedX[i]);
    s.FlyerY[i] = Add16(s.FlyerY[i], s.FlyerSpeedY[i]);
    KeepInside(s.FlyerX[i], s.FlyerSpeedX[i], s.LastCol);
    KeepInside(s.FlyerY[i], s.FlyerSpeedY[i], s.LastRow);

    const bool nearX = Near16(s.FlyerX[i], s.PlayerX, 20);
    const bool nearY = Near16(s.FlyerY[i], s.PlayerY, 20);
    if (s.FlyerAlive[i] == 1 && nearX && nearY) s.Scene = SceneMissed;
  }
}

void MoveWalkers(Game& game) {
  GameState& s = game.state;
  const float outerW = static_cast<float>(game.form.Picture1->OuterWidth());
  // Once a walker has touched the hero, no later walker of this frame can be
  // stomped.
  bool hitThisFrame = false;
  const int16_t last = s.LastWalker;
  for (int i = 0; i <= last; ++i) {
    if (s.WalkerState[i] != 1) continue;
    if (OutsideBorder(s.WalkerX[i], outerW)) TurnWalker(s, i);

    // The sum is a 32-bit float; the store rounds it half to even.
    const float sum = static_cast<float>(s.WalkerX[i]) + s.WalkerSpeed[i];
    s.WalkerX[i] = ToInt16(sum);

    // Turn at a wall in its own row or at a gap under either bottom corner,
    // once however many probes fire.
    const int16_t x = s.WalkerX[i], y = s.WalkerY[i];
    const int16_t x2 = Add16(x, 31);
    const bool wallRight = Wall(s, x2, y);
    const bool wallLeft = Wall(s, x, Add16(y, 31));
    const bool gapLeft = Empty(s, x, Add16(y, 62));
    const bool gapRight = Empty(s, x2, Add16(y, 62));
    if (wallRight || wallLeft || gapLeft || gapRight) TurnWalker(s, i);

    if (KeepInside(s.WalkerX[i], s.WalkerSpeed[i], s.LastCol)) s.WalkerFacing[i] = s.WalkerSpeed[i] > 0 ? 1 : 0;

    // The stomp window holds every point of the touch window closer than 22
    // across and comes first, whatever the hero's direction.
    {
      const bool nearX = Near16(s.WalkerX[i], s.PlayerX, 22);
      const bool nearY = Near16(s.WalkerY[i], s.PlayerY, 32);
      if (!hitThisFrame && nearX && nearY) {
        s.SpeedY = Neg16(s.StompBounce);
        s.Airborne = kOn;
        s.WalkerState[i] = 2;
        PlayEffect(game, s.GameFolder + s.StompSound);
      }
    }
    {
      const bool nearX = Near16(s.WalkerX[i], s.PlayerX, 27);
      const bool nearY = Near16(s.WalkerY[i], s.PlayerY, 18);
      if (s.WalkerState[i] == 1 && nearX && nearY) {
        s.Scene = SceneMissed;
        hitThisFrame = true;
      }
    }
  }
}

void TestTileEvents(Game& game) {
  GameState& s = game.state;
  const int16_t left = Add16(s.PlayerX, 10), right = Add16(s.PlayerX, 21);
  const int16_t top = Add16(s.PlayerY, 15), bottom = Add16(s.PlayerY, 16);
  const int16_t cells[4] = {CellAt(s, left, top), CellAt(s, left, bottom), CellAt(s, right, top),
                            CellAt(s, right, bottom)};
  auto any = [&](int16_t code) {
    for (int16_t c : cells)
      if (c == code) return true;
    return false;
  };
  // In this order: time over beats the goal, a hazard beats both.
  if (any(kCellGoal)) s.Scene = SceneCleared;
  if (s.TimeLeft < 1) s.Scene = SceneTimeUp;
  if (any(kCellHazard)) s.Scene = SceneMissed;
}

}  // namespace lv
