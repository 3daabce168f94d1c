// A masked sprite drawn in one pass over its runs gives the pixels of the
// two transfers it stands for (AND with the mask, then XOR with the
// sprite), for any mask and sprite, clipped anywhere, on the plain and the
// tiled view buffer alike; a new sheet is never drawn from a stale shape.
#include <gtest/gtest.h>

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
        ASSERT_EQ(a.f().Picture1.Get(x, y), b.f().Picture1.Get(x, y)) << x << "," << y << (full ? " full" : " tiled");
  }
}
