// SPDX-License-Identifier: MIT
#pragma once
// What the title and option menus share: the gate patterns on their keys,
// the scrolling tiled background and the cursor disc.
#include <cstdint>

#include "shell/game.h"

namespace lv {

// Press gate: when the key is down and its entry is below FrameCount, the
// entry becomes FrameCount + holdOff and the caller acts (true).
bool MenuPressGate(Game& game, int16_t key, int32_t holdOff);

// Release gate: the arm step stores the mark 1 when the key is down and its
// entry is below FrameCount; the act step is true when the mark is there and
// the key is up. A code without a table entry is never down and never acts.
void MenuArmRelease(Game& game, int16_t key);
bool MenuReleaseActs(Game& game, int16_t key);

// ResetKeyGate for the decide key, up and down, in this order; the key
// variables are narrowed to the byte that ResetKeyGate takes.
void ResetMenuKeys(Game& game);

// 9 x 9 tiles of Picture4's tile GameLoaded over the view, shifted by
// FrameCount mod 32 to the right and, by `downward`, down or up.
void DrawMenuBackground(Game& game, bool downward);

// The cursor: a circle of radius 5 in Colors(6), filled with the view
// buffer's fill colour.
void DrawCursorDisc(Game& game, int16_t x, int16_t y);

}  // namespace lv
