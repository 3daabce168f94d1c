// SPDX-License-Identifier: MIT
// A masked sprite drawn in one pass over its runs gives the pixels of the
// two transfers it stands for (AND with the mask, then XOR with the
// sprite), for any mask and sprite, clipped anywhere, on the plain and the
// tiled view buffer alike; a new sheet is never drawn from a stale shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "services/draw.h"
#include "support/draw_game.h"

using lv::Color;
using lv::RasterOp;

namespace {

// 24-bit pixels: black, white, grey levels and random colours.
Color Pick(std::mt19937& rng) {
  switch (rng() % 5) {
    case 0: return 0;
    case 1: return 0xFFFFFF;
    case 2: return 0x808080;
    default: return rng() & 0xFFFFFF;
  }
}

lv::Surface RandomSheet(uint32_t seed) {
  std::mt19937 rng(seed);
  lv::Surface s(800, 288, 0);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 800; ++x) s.Set(x, y, Pick(rng));
  return s;
}

}  // namespace

TEST(DrawMaskedRuns, SamePixelsAsTheTwoTransfers) {
  for (bool full : {false, true}) {
    lvtest::DrawGame a, b;
    for (auto* g : {&a, &b}) {
      lvtest::LoadMap(*g->game, std::vector<std::vector<int>>(12, std::vector<int>(20, 0)), full);
      g->f().Picture3 = RandomSheet(5);
      g->s().PlayerX = 300;
      g->s().PlayerY = 200;
      lv::RefreshView(*g->game);
    }
    std::mt19937 rng(11);
    for (int i = 0; i < 400; ++i) {
      if (i == 200)
        for (auto* g : {&a, &b}) g->f().Picture3 = RandomSheet(6);  // a new sheet: new shapes
      const int x = static_cast<int>(rng() % 720) - 40, y = static_cast<int>(rng() % 460) - 40;
      const int cell = static_cast<int>(rng() % 25);
      const int sx = cell * 32, mx = static_cast<int>(rng() % 25) * 32;
      lv::DrawMasked(*a.game, x, y, sx, 0, mx, 32);
      lv::BitBlt(b.f().Picture1, x, y, 32, 32, b.f().Picture3, mx, 32, RasterOp::SrcAnd);
      lv::BitBlt(b.f().Picture1, x, y, 32, 32, b.f().Picture3, sx, 0, RasterOp::SrcInvert);
    }
    for (int y = -4; y < 12 * 32 + 4; ++y)
      for (int x = -4; x < 20 * 32 + 4; ++x)
        ASSERT_EQ(a.f().Picture1->Get(x, y), b.f().Picture1->Get(x, y)) << x << "," << y << (full ? " full" : " tiled");
  }
}

// Far from the view, sprites are recorded and drawn out later, newest
// first: thousands of them over a wide level (past each tile's bound on
// the records, and some drawn twice in one place), plain sprites and mixing
// ones in between, read back after a move of the view and at the end: the
// pixels of drawing each at once.
TEST(DrawMaskedRuns, RecordedSpritesDrawOutAsDrawnAtOnce) {
  for (int sheet : {0, 1}) {
    lvtest::DrawGame a, b;
    for (auto* g : {&a, &b}) {
      lvtest::LoadMap(*g->game, std::vector<std::vector<int>>(12, std::vector<int>(150, 0)), g == &b);
      // Sheet 0: plain sprites (cells 0 to 10) only; sheet 1 mixes too.
      g->f().Picture3 = sheet == 0 ? lvtest::MakeDrawSheet() : RandomSheet(9);
      g->s().PlayerX = 200;
      g->s().PlayerY = 200;
      lv::RefreshView(*g->game);
    }
    std::mt19937 rng(sheet + 3);
    int x = 1000, y = 100;
    for (int i = 0; i < 6000; ++i) {
      if (i % 7 != 0) {  // a walk, so that tiles fill their records; else the same place again
        x = std::clamp(x + static_cast<int>(rng() % 9) - 4, -40, 150 * 32 + 8);
        y = std::clamp(y + static_cast<int>(rng() % 5) - 2, -40, 12 * 32 + 8);
      }
      const int cell = static_cast<int>(rng() % 11);
      const int mx = sheet == 0 ? cell * 32 : static_cast<int>(rng() % 25) * 32;
      lv::DrawMasked(*a.game, x, y, cell * 32, 0, mx, 32);
      lv::BitBlt(b.f().Picture1, x, y, 32, 32, b.f().Picture3, mx, 32, RasterOp::SrcAnd);
      lv::BitBlt(b.f().Picture1, x, y, 32, 32, b.f().Picture3, cell * 32, 0, RasterOp::SrcInvert);
      if (i == 3000)
        for (auto* g : {&a, &b}) {
          // The view moves over the walk: its tiles come into the window.
          g->s().PlayerX = static_cast<int16_t>(x);
          lv::RefreshView(*g->game);
        }
    }
    if (sheet == 0) {
      ASSERT_NE(a.f().Picture1.As<lv::TiledView>(), nullptr);
      EXPECT_GT(a.f().Picture1.As<lv::TiledView>()->RecordedSprites(), 0u) << "nothing was recorded";
    }
    for (int y2 = -4; y2 < 12 * 32 + 4; ++y2)
      for (int x2 = -4; x2 < 150 * 32 + 4; ++x2)
        ASSERT_EQ(a.f().Picture1->Get(x2, y2), b.f().Picture1->Get(x2, y2)) << x2 << "," << y2 << " sheet " << sheet;
  }
}

// The same map twice, `tiled` with the bounded view buffer and `full` with
// the full-size reference, the view at (100, 100); Draw puts a plain
// sprite of the draw sheet on both, as DrawMasked and as the two
// transfers it stands for.
struct TwoLayouts {
  lvtest::DrawGame tiled, full;
  TwoLayouts(int cols, int rows, size_t packedBytes = size_t{6} << 20) {
    for (auto* g : {&tiled, &full}) {
      g->f().viewPackedBytes = packedBytes;
      lvtest::LoadMap(*g->game, std::vector<std::vector<int>>(rows, std::vector<int>(cols, 0)), g == &full);
      g->f().Picture3 = lvtest::MakeDrawSheet();
      g->s().PlayerX = 100;
      g->s().PlayerY = 100;
      lv::RefreshView(*g->game);
    }
  }
  void Draw(int x, int y, int cell) {
    lv::DrawMasked(*tiled.game, x, y, cell * 32, 0, cell * 32, 32);
    lv::BitBlt(full.f().Picture1, x, y, 32, 32, full.f().Picture3, cell * 32, 32, RasterOp::SrcAnd);
    lv::BitBlt(full.f().Picture1, x, y, 32, 32, full.f().Picture3, cell * 32, 0, RasterOp::SrcInvert);
  }
  void NewSheet() {
    for (auto* g : {&tiled, &full}) g->f().Picture3 = lvtest::MakeDrawSheet();
  }
};

// Far from the view, one walker steps onto another and back, then a third
// paces to and fro over the same tile: the tile's record passes its cap
// many times over and is compacted, not drawn out. The first walker shows
// over the second, as drawing each at once gives: of two repeats the
// compaction keeps the newest.
TEST(DrawMaskedRuns, PacingWalkersStayRecordsAndShowTheNewestSprite) {
  TwoLayouts two(40, 6);
  lvtest::DrawGame &a = two.tiled, &b = two.full;
  auto draw = [&](int x, int y, int cell) { two.Draw(x, y, cell); };
  draw(975, 66, 3);
  draw(981, 70, 5);
  draw(975, 66, 3);
  for (int round = 0; round < 30; ++round)
    for (int k = 0; k <= 20; ++k) draw(round % 2 ? 985 - k : 965 + k, 96, round % 2 ? 4 : 6);
  ASSERT_NE(a.f().Picture1.As<lv::TiledView>(), nullptr);
  EXPECT_GT(a.f().Picture1.As<lv::TiledView>()->RecordedSprites(), 0u) << "the trail was drawn out, not kept";
  for (int y = 60; y < 130; ++y)
    for (int x = 960; x < 1024; ++x)
      ASSERT_EQ(a.f().Picture1->Get(x, y), b.f().Picture1->Get(x, y)) << x << "," << y;
}

// More tiles with records than the records' bound, far from the view:
// records past it leave memory as they are (kept packed, then in the file
// with a small budget) and come back when their tile is drawn on again,
// read, or a new sheet's sprites send every record out. Every pixel reads
// as drawing each sprite at once gives, in the view and in a copy of it.
TEST(DrawMaskedRuns, RecordsPastTheirBoundLeaveMemoryAsRecordsAndComeBack) {
  const int cols = 256, rows = 80;  // 128 x 40 tiles
  TwoLayouts two(cols, rows, size_t{1} << 12);
  lvtest::DrawGame &a = two.tiled, &b = two.full;
  auto draw = [&](int x, int y, int cell) { two.Draw(x, y, cell); };
  int n = 0;
  for (int pass = 0; pass < 2; ++pass)
    for (int ty = 0; ty < rows / 2; ++ty)
      for (int tx = 8; tx < cols / 2; ++tx) {
        // A new sheet now and then: new shapes, until the records' table of
        // them fills and every record goes out.
        if (++n % 350 == 0) two.NewSheet();
        for (int k = 0; k < 3; ++k) draw(tx * 64 + (pass * 13 + k * 5) % 50, ty * 64 + (pass * 7 + k) % 50, (tx + ty + k) % 11);
      }
  // Last, one sprite inside each tile: the records out of memory stay out
  // until read.
  for (int ty = 0; ty < rows / 2; ++ty)
    for (int tx = 8; tx < cols / 2; ++tx) draw(tx * 64 + 10, ty * 64 + 20, (tx * 3 + ty) % 11);
  const lv::TiledView* view = a.f().Picture1.As<lv::TiledView>();
  ASSERT_NE(view, nullptr);
  const lv::TiledView::TileCounts c = view->TileStats();
  EXPECT_GT(c.recordsPacked, 0);
  EXPECT_GT(c.recordsSpilled, 0);
  const lv::TiledView copy = *view;
  // Tile by tile, as the tiles are kept.
  std::vector<Color> got(64), want(64), copied(64);
  for (int x = 0; x < cols * 32; x += 64)
    for (int y = 0; y < rows * 32; ++y) {
      copy.ReadRow(x, y, 64, copied.data());
      a.f().Picture1->ReadRow(x, y, 64, got.data());
      b.f().Picture1->ReadRow(x, y, 64, want.data());
      ASSERT_EQ(got, want) << x << "," << y;
      ASSERT_EQ(copied, want) << "the copy, at " << x << "," << y;
    }
}
