// SPDX-License-Identifier: MIT
// Sprites through masks, the order of the actors, skin parts, the level
// image and the view square, on a game built in-process.
#include <gtest/gtest.h>

#include "base/failure.h"
#include "services/draw.h"
#include "gfx/level_image.h"
#include "support/draw_game.h"

using lv::Color;
using lv::Rgb;
using lvtest::DrawGame;
using lvtest::SpriteColor;
using lvtest::SpriteOpaque;
using lvtest::TileColor;

namespace {

// The outer index is the row and the inner one the column, so Flat(20, 15) gives 15 vectors of 20
// codes.
std::vector<std::vector<int>> Flat(int cols, int rows, int code = 0) {
  return std::vector<std::vector<int>>(rows, std::vector<int>(cols, code));
}

// Fills the view buffer's stored square with one colour.
void Paint(lv::Canvas& s, Color c) {
  // The stored square need not begin at (0, 0), so the loops start from the canvas's own origin.
  for (int y = s.StoreY(); y < s.StoreY() + s.StoreH(); ++y)
    for (int x = s.StoreX(); x < s.StoreX() + s.StoreW(); ++x) s.Set(x, y, c);
}

// A game with a 20 x 15 level of empty cells, no actors, the hero at
// (96, 96) so the view square is (0, 0).
struct Stage : DrawGame {
  // The order matters: LoadMap comes first so that its values are overwritten here, and
  // RefreshView comes last because it takes the view's corner from the hero, 96 - 96 = 0 on both
  // axes. LastWalker and LastFlyer are last indices, not counts, so -1 means an empty list and 0
  // would mean one actor.
  Stage() {
    lvtest::LoadMap(*game, Flat(20, 15));
    s().LastWalker = -1;
    s().LastFlyer = -1;
    s().PlayerX = 96;
    s().PlayerY = 96;
    lv::RefreshView(*game);
  }
  Color At(int x, int y) { return f().Picture1->Get(x, y); }
  // Code 0 shows sheet cell 11, repeated every 32 pixels: Empty(56, 56) is TileColor(11, 24, 24).
  // Both coordinates must be zero or more, since % gives a negative remainder for a negative one.
  Color Empty(int x, int y) { return TileColor(11, x % 32, y % 32); }
};

}  // namespace

// White in the mask keeps the background and black in the sprite adds nothing to it, so this pair
// must be invisible. The compared area, 30 to 99 on both axes, is wider than the 32 x 32 square
// drawn at (40, 50), so a stray write just around it shows too.
TEST(DrawMasked, AllWhiteMaskAndAllBlackSpriteLeaveTheViewUnchanged) {
  Stage g;
  auto& sheet = g.f().Picture3;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // The sprite takes the sheet's rows 0 to 31 and its mask the 32 rows directly below,
      // matching the source corners (600, 0) and (600, 32) passed to DrawMasked.
      sheet.Set(600 + x, y, 0);
      sheet.Set(600 + x, 32 + y, 0xFFFFFF);
    }
  const auto before = g.f().Picture1;  // the view buffer, tiles and all
  lv::DrawMasked(*g.game, 40, 50, 600, 0, 600, 32);
  for (int y = 30; y < 100; ++y)
    for (int x = 30; x < 100; ++x) ASSERT_EQ(g.At(x, y), before->Get(x, y)) << x << "," << y;
}

TEST(DrawMasked, MaskThenSpriteShowsTheSpriteOverTheBackground) {
  Stage g;
  lv::DrawMasked(*g.game, 10, 20, 7 * 32, 0, 7 * 32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // The sprite and the background are each expected at their own offsets: sprite pixel (0, 0)
      // lands on level pixel (10, 20), so a transparent one must show Empty(10, 20).
      Color want = SpriteOpaque(7, x, y) ? SpriteColor(7) : g.Empty(10 + x, 20 + y);
      ASSERT_EQ(g.At(10 + x, 20 + y), want) << x << "," << y;
    }
}

TEST(DrawActors, HeroAloneWhenBothListsAreEmpty) {
  Stage g;
  g.s().PlayerFrame = 4;
  lv::DrawActors(*g.game);
  // Equal counts mean that one whole sprite was drawn: a second copy elsewhere in the view would
  // raise the first count, and a clipped or covered one would lower it.
  int sprites = 0, opaque = 0;
  for (int y = 0; y < 224; ++y)
    for (int x = 0; x < 224; ++x)
      if (g.At(x, y) == SpriteColor(4)) ++sprites;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) opaque += SpriteOpaque(4, x, y);
  EXPECT_EQ(g.At(96 + 16, 96 + 16), SpriteColor(4));
  EXPECT_EQ(sprites, opaque);
}

TEST(DrawActors, SpritePerStateAndFacing) {
  struct Case {
    int16_t state;
    uint8_t facing;
    int cell;  // -1: not drawn
  };
  // State 1 picks cell 8 plus the facing, state 2 picks cell 10 whichever way the walker faces,
  // and states 0 and 3 draw nothing.
  const Case cases[] = {{1, 0, 8}, {1, 1, 9}, {2, 0, 10}, {2, 1, 10}, {0, 1, -1}, {3, 0, -1}};
  for (const Case& c : cases) {
    // A new stage for each case, because a sprite left by the case before would still be in the
    // view when a case expects only background.
    Stage g;
    g.s().LastWalker = 0;
    g.s().WalkerState[0] = c.state;
    g.s().WalkerFacing[0] = c.facing;
    g.s().WalkerX[0] = 40;
    g.s().WalkerY[0] = 40;
    lv::DrawActors(*g.game);
    Color centre = g.At(56, 56);
    if (c.cell < 0)
      EXPECT_EQ(centre, g.Empty(56, 56)) << "state " << c.state;
    else
      EXPECT_EQ(centre, SpriteColor(c.cell)) << "state " << c.state << " facing " << int(c.facing);
  }
}

TEST(DrawActors, DeadFlyerIsNotDrawnAndLiveOnesAre) {
  Stage g;
  // The dead flyer comes first in the list, so this also shows that skipping it does not end the
  // loop before index 1.
  g.s().LastFlyer = 1;
  g.s().FlyerAlive[0] = 0;
  g.s().FlyerX[0] = 0;
  g.s().FlyerY[0] = 0;
  g.s().FlyerAlive[1] = 1;
  g.s().FlyerX[1] = 150;
  g.s().FlyerY[1] = 10;
  lv::DrawActors(*g.game);
  EXPECT_EQ(g.At(16, 16), g.Empty(16, 16));
  EXPECT_EQ(g.At(166, 26), SpriteColor(7));
}

TEST(DrawActors, LaterDrawsCoverEarlierOnes) {
  Stage g;
  // Walkers 0 and 1 on one spot: the higher index on top. A flyer over a
  // walker, the hero over a flyer.
  g.s().LastWalker = 2;
  for (int i = 0; i < 3; ++i) g.s().WalkerState[i] = 1;
  g.s().WalkerFacing[0] = 0;
  g.s().WalkerFacing[1] = 1;
  g.s().WalkerX[0] = g.s().WalkerX[1] = 10;
  g.s().WalkerY[0] = g.s().WalkerY[1] = 10;
  g.s().WalkerFacing[2] = 0;
  g.s().WalkerX[2] = 60;
  g.s().WalkerY[2] = 10;
  g.s().LastFlyer = 1;
  g.s().FlyerAlive[0] = g.s().FlyerAlive[1] = 1;
  g.s().FlyerX[0] = 60;
  g.s().FlyerY[0] = 10;
  g.s().FlyerX[1] = g.s().PlayerX;
  g.s().FlyerY[1] = g.s().PlayerY;
  g.s().PlayerFrame = 3;
  lv::DrawActors(*g.game);
  // Each point is the centre of a shared square, its corner plus 16: 10 + 16 = 26, 60 + 16 = 76
  // and 96 + 16 = 112.
  EXPECT_EQ(g.At(26, 26), SpriteColor(9));
  EXPECT_EQ(g.At(76, 26), SpriteColor(7));
  EXPECT_EQ(g.At(112, 112), SpriteColor(3));
  // Where only the lower sprite is opaque (cell 8 has the smaller inset),
  // it still shows.
  EXPECT_EQ(g.At(10 + 2, 10 + 2), SpriteColor(8));
}

TEST(DrawActors, AnIndexPastTheWalkerListFailsAfterDrawingTheOnesBefore) {
  Stage g;
  // Valid indices run from 0 to 99, and the last index is inclusive, so the loop draws walker 99
  // and then fails on 100. Walkers precede the hero, which is why he is missing afterwards.
  g.s().LastWalker = 100;  // one more than the list holds
  g.s().WalkerState[99] = 2;
  g.s().WalkerX[99] = 0;
  g.s().WalkerY[99] = 0;
  g.s().PlayerFrame = 5;
  EXPECT_THROW(lv::DrawActors(*g.game), lv::Failure);
  EXPECT_EQ(g.At(16, 16), SpriteColor(10)) << "what was drawn before the failure stays";
  EXPECT_EQ(g.At(112, 112), g.Empty(112, 112)) << "the hero is not drawn after it";
}

TEST(DrawSkinPart, CopiesTheRecordsRectangle) {
  Stage g;
  lv::SkinPart p;
  // The source starts 4 pixels right and 2 down inside sheet cell 12. The far corner of the 20 x
  // 10 copy is therefore offset (4 + 19, 2 + 9) = (23, 11), and the pixels one step beyond it must
  // still be background.
  p.SrcX = 12 * 32 + 4;
  p.SrcY = 2;
  p.DstX = 100;
  p.DstY = 150;
  p.Width = 20;
  p.Height = 10;
  g.s().SkinParts[16] = p;
  lv::DrawSkinPart(*g.game, 16);
  EXPECT_EQ(g.At(100, 150), TileColor(12, 4, 2));
  EXPECT_EQ(g.At(119, 159), TileColor(12, 23, 11));
  EXPECT_EQ(g.At(120, 159), g.Empty(120, 159));
  EXPECT_EQ(g.At(119, 160), g.Empty(119, 160));
  // Index 16 is the last valid record, so 17 must fail.
  EXPECT_THROW(lv::DrawSkinPart(*g.game, 17), lv::Failure);
}

TEST(RefreshView, RestoresTheViewSquareAndFailsOn16BitOverflow) {
  Stage g;
  // A colour found nowhere else in the test marks stale pixels, so a square that RefreshView left
  // alone could not pass for restored level.
  Paint(g.f().Picture1, Rgb(9, 9, 9));
  g.s().PlayerX = 200;
  g.s().PlayerY = 150;
  lv::RefreshView(*g.game);
  // View square (104, 54)-(327, 277).
  EXPECT_EQ(g.At(104, 54), g.Empty(104, 54));
  EXPECT_EQ(g.At(327, 277), g.Empty(327, 277));
  // The corner would be -32700 - 96 = -32796, below the 16-bit minimum of -32768.
  g.s().PlayerX = -32700;
  EXPECT_THROW(lv::RefreshView(*g.game), lv::Failure);
  // 32767 - 96 still fits, so here it is the vertical subtraction that overflows.
  g.s().PlayerX = 32767;
  g.s().PlayerY = -32700;
  EXPECT_THROW(lv::PresentFollow(*g.game), lv::Failure);
}

TEST(RefreshView, ViewBeyondTheLevelShowsBlack) {
  Stage g;
  g.s().PlayerX = 20;  // corner (-76, 304) of a 640 x 480 level
  g.s().PlayerY = 400;
  lv::RefreshView(*g.game);
  lv::PresentFollow(*g.game);
  const lv::Surface& win = g.f().Client;
  // Window column 75 is level column 75 - 76 = -1, and column 76 is level column 0. Vertically,
  // row 175 is 304 + 175 = 479, the level's last row, and row 176 falls just below it.
  EXPECT_EQ(win.Get(75, 0), 0u);
  EXPECT_EQ(win.Get(76, 0), g.Empty(0, 304));
  EXPECT_EQ(win.Get(100, 175), g.Empty(24, 479));
  EXPECT_EQ(win.Get(100, 176), 0u);
}

TEST(DrawMapTile, CellsShowTheirTilesAndCellsNotDrawnShowTheBackground) {
  DrawGame g;
  // The sizes passed are outer ones, with 4 pixels more than the drawing area, which is 160 x 96
  // here: columns 0 to 4 and rows 0 to 2.
  lv::SizeLevelSurfaces(*g.game, 5 * 32 + 4, 3 * 32 + 4);
  g.f().Picture3 = lvtest::MakeDrawSheet();
  // A load that ended early: only some cells drawn. A decoration code below
  // -5 takes a square left of the sheet, which is black.
  struct Put {
    int16_t row, col, tile;
  };
  for (Put p : {Put{0, 0, 13}, Put{1, 2, -2}, Put{2, 4, 24}, Put{2, 5, 12}}) {
    g.s().TileRow = p.row;
    g.s().TileCol = p.col;
    lv::DrawMapTile(*g.game, p.tile);
  }
  const lv::Canvas& p2 = g.f().Picture2;
  EXPECT_EQ(p2.Get(31, 31), TileColor(13, 31, 31));
  EXPECT_EQ(p2.Get(64, 32), 0u);
  // Row 2, column 4 starts at (128, 64), so this is offset (2, 6) within the tile.
  EXPECT_EQ(p2.Get(130, 70), TileColor(24, 2, 6));
  // Pixel (40, 40) belongs to row 1, column 1, which no entry drew, so it keeps the background
  // colour rather than the black of the square taken from off the sheet.
  EXPECT_EQ(p2.Get(40, 40), lv::kLevelBackground);
  EXPECT_EQ(p2.Get(160, 70), 0u) << "column 5 lies outside the drawing area";
  EXPECT_EQ(p2.OuterWidth(), 164);
  // 1024 * 32 = 32768, one more than a 16-bit value holds.
  g.s().TileCol = 1024;
  EXPECT_THROW(lv::DrawMapTile(*g.game, 11), lv::Failure) << "a cell position past 16 bits";
  // The column goes back to 0 so that the second failure can come only from the tile number, whose
  // sheet position overflows in the same way.
  g.s().TileCol = 0;
  EXPECT_THROW(lv::DrawMapTile(*g.game, 1024), lv::Failure);
}

TEST(DrawMapTile, TheSquareIsTakenWhenTheTileIsDrawn) {
  DrawGame g;
  lv::SizeLevelSurfaces(*g.game, 2 * 32 + 4, 32 + 4);
  g.f().Picture3 = lvtest::MakeDrawSheet();
  g.s().TileRow = 0;
  g.s().TileCol = 0;
  lv::DrawMapTile(*g.game, 14);
  g.f().Picture3 = lv::Surface(800, 64, Rgb(7, 7, 7));  // a later sheet does not change the image
  EXPECT_EQ(g.f().Picture2->Get(5, 5), TileColor(14, 5, 5));
  EXPECT_EQ(g.f().Picture2->Get(40, 5), lv::kLevelBackground);
}

TEST(LevelSurfaces, LargestLevelStaysSmallAndKeepsItsOuterSize) {
  DrawGame g;
  const int cols = 1023, rows = 1024;
  lvtest::LoadMap(*g.game, Flat(cols, rows, 2));
  // These are fatal checks because the pointers are dereferenced right below.
  ASSERT_NE(g.f().Picture1.As<lv::TiledView>(), nullptr);
  ASSERT_NE(g.f().Picture2.As<lv::LevelRows>(), nullptr);
  const lv::TiledView& p1 = *g.f().Picture1.As<lv::TiledView>();
  const lv::LevelRows& p2 = *g.f().Picture2.As<lv::LevelRows>();
  EXPECT_EQ(p1.OuterWidth(), 32 * cols + 4);
  EXPECT_EQ(p1.OuterHeight(), 32 * rows + 4);
  EXPECT_EQ(p2.OuterWidth(), 32 * cols + 4);
  EXPECT_EQ(p2.OuterHeight(), 32 * rows + 4);
  const lv::LevelImage* level = p2.Level().get();
  ASSERT_NE(level, nullptr);
  // The level has 32736 x 32768 pixels, over a thousand million, so a 4 MiB total rules out
  // storing each one.
  EXPECT_LT(level->Bytes() + p1.StoredBytes() + p2.StoredBytes(), size_t{4} << 20);
  // Both positions still fit in 16 bits, 32696 and 32728. They put the view's corner at (32600,
  // 32632), so the level ends 136 pixels into the window on both axes.
  g.s().PlayerX = static_cast<int16_t>(32 * cols - 40);
  g.s().PlayerY = static_cast<int16_t>(32 * rows - 40);
  lv::RefreshView(*g.game);
  EXPECT_LT(p1.StoredBytes(), size_t{2} << 20) << "the window and the tile table";
  lv::PresentFollow(*g.game);
  EXPECT_EQ(g.f().Client.Get(0, 0), TileColor(12, (32 * cols - 136) % 32, (32 * rows - 136) % 32));
  EXPECT_EQ(g.f().Client.Get(223, 100), 0u) << "beyond the last column";
  EXPECT_EQ(g.f().Client.Get(100, 223), 0u) << "below the last row";
}

TEST(LevelSurfaces, SmallLevelStillGetsAWholeMenuSquare) {
  DrawGame g;
  lvtest::LoadMap(*g.game, Flat(3, 2));  // 96 x 64
  g.s().PlayerX = 40;
  g.s().PlayerY = 40;
  lv::RefreshView(*g.game);
  // In play the corner would be 40 - 96 = -56, yet the menu square is addressed from (0, 0) and
  // must hold 224 x 224 pixels although the level has only 96 x 64.
  lv::BeginMenuView(*g.game);
  lv::FillBox(g.f().Picture1, 0, 0, 223, 223, Rgb(5, 6, 7));
  lv::PresentMenu(*g.game);
  // The points lie on both sides of the level's right and bottom edges, where a buffer cut to the
  // level's size would lose the fill.
  for (int y : {0, 63, 64, 223})
    for (int x : {0, 95, 96, 223}) EXPECT_EQ(g.f().Client.Get(x, y), Rgb(5, 6, 7)) << x << "," << y;
  EXPECT_EQ(g.f().Picture1->OuterWidth(), 100);
  EXPECT_EQ(g.f().Picture1->OuterHeight(), 68);
  // Back in play the square beyond the level is black again.
  lv::RefreshView(*g.game);
  lv::PresentFollow(*g.game);
  // With the corner at (-56, -56), level pixel (95, 63), the last one, appears at window (151,
  // 119). One step further right or down is outside the level.
  EXPECT_EQ(g.f().Client.Get(56 + 95, 56 + 63), TileColor(11, 31, 31));
  EXPECT_EQ(g.f().Client.Get(56 + 96, 56), 0u);
  EXPECT_EQ(g.f().Client.Get(56, 56 + 64), 0u);
}

TEST(SheetCellForCode, CellTable) {
  // Codes 0, 1, 4 and 5 share cell 11, while 2, 3 and 6 have cells 12, 13 and 14. The other codes
  // listed give the code plus 5, negative ones included: -1 gives 4 and 99 gives 104.
  const std::pair<int, int> table[] = {{0, 11}, {1, 11}, {2, 12}, {3, 13}, {4, 11}, {5, 11},
                                       {6, 14}, {7, 12}, {9, 14}, {10, 15}, {-1, 4}, {99, 104}};
  for (auto [code, cell] : table) EXPECT_EQ(lv::SheetCellForCode(static_cast<int16_t>(code)), cell) << code;
  // 32767 + 5 does not fit in 16 bits, so it fails instead of wrapping to a negative cell.
  EXPECT_THROW(lv::SheetCellForCode(32767), lv::Failure);
}
