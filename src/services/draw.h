// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <string>

#include "shell/game.h"

namespace lv {

// The sheet layout: cell n of the sheet is the 32 x 32 square at (32 n, 0);
// the actors' masks lie directly below their sprites.
namespace sheet {
constexpr int kCell = 32;
constexpr int kMaskY = 32;
constexpr int kHeroBase = 0;       // cells 0..6: hero (left 0-2, right 3-5, lost 6)
constexpr int kFlyer = 7;
constexpr int kWalker = 8;         // + WalkerFacing
constexpr int kWalkerStomped = 10;
constexpr int kTileEmpty = 11;
constexpr int kTileWall = 12;
constexpr int kTileHazard = 13;
constexpr int kTileGoal = 14;
constexpr int kTitlePictureX = 0, kTitlePictureY = 64;     // menu style 1
constexpr int kOptionPictureX = 224, kOptionPictureY = 64;
constexpr int kView = 224;         // the window's square
constexpr int kViewOffset = 96;    // the view's corner lies this far above-left of the hero
}  // namespace sheet

// The colour of a level image where no tile has been drawn (the system's
// default control colour).
constexpr Color kLevelBackground = Rgb(240, 240, 240);

// The sheet cell that shows a map cell code.
int16_t SheetCellForCode(int16_t code);

// Moves Picture1 and Picture2 to (0, 0) with this outer size (drawing area
// less 4 each way). Whatever the surfaces store, the outer size they report
// is this one. Picture1 keeps what is drawn anywhere over the level and the
// menus' 224 x 224 square at (0, 0), in bounded memory; the full-size layout
// below when the form asks for it.
void SizeLevelSurfaces(Game& game, int32_t outerWidth, int32_t outerHeight);

// The same with plain surfaces storing every pixel of the level
// (--full-view): the reference the memory-bounded layout above is checked
// against. Its view buffer may take at most kFullViewPixels pixels; a
// larger level is refused before anything is allocated, as a UsageError
// naming the option: the run then ends with status 2.
constexpr int64_t kFullViewPixels = int64_t{1} << 28;  // 1 GiB
void SizeLevelSurfacesFullSize(Game& game, int32_t outerWidth, int32_t outerHeight);

// Copies sheet cell `tile` into the level image at (TileCol x 32, TileRow x 32).
void DrawMapTile(Game& game, int16_t tile);

// The menus draw their 224 x 224 square at (0, 0) of the view buffer; call
// before a menu frame's drawing.
void BeginMenuView(Game& game);

void RefreshView(Game& game);
void DrawSkinPart(Game& game, uint8_t index);
void DrawMasked(Game& game, int32_t x, int32_t y, int32_t spriteX, int32_t spriteY, int32_t maskX, int32_t maskY);
void DrawActors(Game& game);
void PrintText(Game& game, int16_t x, int16_t y, uint8_t size, int32_t color, const std::string& text);
void PrintOutlined(Game& game, int16_t x, int16_t y, uint8_t size, int32_t outline, int32_t color,
                   const std::string& text);

// The present step of the menus (0, 0) and of the scenes that follow the
// hero (PlayerX - 96, PlayerY - 96, in 16 bits).
void PresentMenu(Game& game);
void PresentFollow(Game& game);

}  // namespace lv
