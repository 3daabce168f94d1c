// SPDX-License-Identifier: MIT
#pragma once
// A Game built in-process for tests of the drawing helpers and the key
// gate: headless platform, keys held by the test, a sheet made in memory.
#include <memory>
#include <set>
#include <vector>

#include "platform/platform.h"
#include "shell/game.h"

namespace lvtest {

class HeldKeys : public lv::Keyboard {
 public:
  bool KeyDown(int virtualKey) override {
    ++queries;
    return down.count(virtualKey) > 0;
  }
  std::set<int> down;
  long queries = 0;
};

// Sheet of `cells` cells, 288 high. Sprite cell n (0 to 10) is opaque in a
// square inset by n % 4 + 2 pixels, in SpriteColor(n), with its mask below;
// tile cells (11 up) show TileColor(cell, x, y), different at every pixel.
lv::Surface MakeDrawSheet(int cells = 25);
lv::Color SpriteColor(int cell);
lv::Color TileColor(int cell, int x, int y);
// Whether pixel (x, y) of a 32 x 32 sprite cell is opaque.
bool SpriteOpaque(int cell, int x, int y);

struct DrawGame {
  // With `text`, the platform gets the font found through fontconfig (or
  // none when there is no font).
  explicit DrawGame(bool text = false);
  lv::Platform platform;
  HeldKeys* keys = nullptr;
  std::unique_ptr<lv::Game> game;
  lv::GameState& s() { return game->state; }
  lv::Form1& f() { return game->form; }
};

// Fills TileMap with `map` (rows of codes) and draws every cell as a load
// would: sizes the surfaces (memory-bounded or plain full size), sets the
// sheet, draws each cell's tile.
void LoadMap(lv::Game& game, const std::vector<std::vector<int>>& map, bool fullSize = false);

}  // namespace lvtest
