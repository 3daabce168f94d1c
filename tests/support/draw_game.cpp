// SPDX-License-Identifier: MIT
#include "support/draw_game.h"

#include "headless/headless.h"
#include "media/text/freetype/text_freetype.h"
#include "services/draw.h"
#include "shell/form.h"

namespace lvtest {

// Each channel stays within a byte for the sprite cells 0 to 10: cell 10 gives 240, 50, 100, while
// cell 11 would already reach 260 in red.
lv::Color SpriteColor(int cell) { return lv::Rgb(40 + 20 * cell, 200 - 15 * cell, 30 + 7 * cell); }

// Every pixel of a tile has its own colour, so a shifted or mirrored copy shows up in a
// comparison.
lv::Color TileColor(int cell, int x, int y) {
  return lv::Rgb(static_cast<uint32_t>(cell * 9 + 1), static_cast<uint32_t>(x * 8), static_cast<uint32_t>(y * 8 + 3));
}

bool SpriteOpaque(int cell, int x, int y) {
  // The inset runs from 2 to 5 with the cell: cell 3 is opaque from 5 to 26, a square of 22
  // pixels.
  int inset = cell % 4 + 2;
  return x >= inset && y >= inset && x < 32 - inset && y < 32 - inset;
}

lv::Surface MakeDrawSheet(int cells) {
  lv::Surface sheet(32 * cells, 288, lv::Rgb(1, 2, 3));
  for (int n = 0; n < cells; ++n)
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        if (n <= 10) {
          bool o = SpriteOpaque(n, x, y);
          // Black around the sprite leaves the target alone under XOR, and the mask's white does
          // so under AND; the mask's black clears the place for the sprite's colour.
          sheet.Set(32 * n + x, y, o ? SpriteColor(n) : 0);
          sheet.Set(32 * n + x, 32 + y, o ? 0 : 0xFFFFFF);
        } else {
          sheet.Set(32 * n + x, y, TileColor(n, x, y));
        }
      }
  return sheet;
}

DrawGame::DrawGame(bool text) {
  lv::InstallHeadless(platform, {});
  auto k = std::make_unique<HeldKeys>();
  // The platform takes ownership below; this plain pointer lets tests change the held keys
  // afterwards.
  keys = k.get();
  platform.keyboard = std::move(k);
  if (text) {
    if (auto font = lv::FreeTypeText::FromFontconfig()) platform.text = std::move(font.value().text);
  }
  game = std::make_unique<lv::Game>(platform);
  game->state.Colors.v = lv::kDefaultColors;
  lv::CreateForm(*game);
}

void LoadMap(lv::Game& game, const std::vector<std::vector<int>>& map, bool fullSize) {
  // The first row sets the width, so no later row may be shorter.
  const int rows = static_cast<int>(map.size()), cols = rows ? static_cast<int>(map[0].size()) : 0;
  lv::GameState& s = game.state;
  s.TileMap.Make(rows + 1, cols + 1);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) s.TileMap.At(r, c) = static_cast<int16_t>(map[r][c]);
  s.LastRow = rows - 1;
  s.LastCol = static_cast<int16_t>(cols - 1);
  if (fullSize)
    lv::SizeLevelSurfacesFullSize(game, cols * 32 + 4, rows * 32 + 4);
  else
    lv::SizeLevelSurfaces(game, cols * 32 + 4, rows * 32 + 4);
  // The sheet must be in place before the tiles are drawn from it. Tests wanting another one
  // assign it after this call.
  game.form.Picture3 = MakeDrawSheet();
  // The loops count in the game's own state because DrawMapTile is passed only the sheet cell, not
  // the position.
  for (s.TileRow = 0; s.TileRow < rows; ++s.TileRow)
    for (s.TileCol = 0; s.TileCol < cols; ++s.TileCol)
      lv::DrawMapTile(game, lv::SheetCellForCode(s.TileMap.At(s.TileRow, s.TileCol)));
}

}  // namespace lvtest
