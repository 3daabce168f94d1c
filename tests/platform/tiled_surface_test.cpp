// The tiled surface of the view buffer on its own: what is drawn stays
// wherever it was drawn, what was never drawn reads as the initial colour,
// and past the memory bound the least recently used tiles read back as the
// source given for them.
#include <gtest/gtest.h>

#include "platform/surface.h"

using lv::Color;
using lv::Surface;

namespace {

constexpr int T = Surface::kTile;

// What a dropped tile shows: a different value at every pixel.
class Pattern : public lv::RowSource {
 public:
  void Row(int x, int y, int count, Color* out) const override {
    for (int i = 0; i < count; ++i) out[i] = Value(x + i, y);
  }
  static Color Value(int x, int y) { return static_cast<Color>(0x100000 + x + 5000 * y); }
};

Surface Tiled(int w, int h, size_t bytes, int sourceW, int sourceH) {
  Surface s;
  s.SetArea(w, h);
  s.SetTiled(w, h, 0x123456, std::make_shared<Pattern>(), sourceW, sourceH, bytes);
  return s;
}

Color Mark(int tx, int ty) { return static_cast<Color>(0xA00000 + tx * 256 + ty); }

}  // namespace

TEST(TiledSurface, DrawingStaysEverywhereInTheCoverAndNothingOutside) {
  Surface s = Tiled(3000, 2000, size_t{64} << 20, 3000, 2000);
  Surface block(40, 30, 0);
  lv::FillBox(block, 0, 0, 39, 29, 0x445566);
  // Far apart, across tile edges, and partly outside the cover.
  const int spots[][2] = {{10, 10}, {2900, 1900}, {T - 20, 3 * T - 10}, {1500, 100}, {2980, -10}, {-20, 1990}};
  for (auto [x, y] : spots) lv::BitBlt(s, x, y, 40, 30, block, 0, 0, lv::RasterOp::SrcCopy);
  for (auto [x, y] : spots)
    for (int py = y; py < y + 30; ++py)
      for (int px = x; px < x + 40; ++px) {
        const bool inside = px >= 0 && py >= 0 && px < 3000 && py < 2000;
        ASSERT_EQ(s.Get(px, py), inside ? 0x445566u : 0u) << px << "," << py;
      }
  EXPECT_EQ(s.Get(700, 700), 0x123456u) << "never drawn";
  EXPECT_EQ(s.Get(3000, 5), 0u) << "outside the cover";
  EXPECT_EQ(s.EvictedTiles(), 0);
  // A copy keeps every tile; the original goes on alone.
  Surface copy = s;
  lv::FillBox(s, 0, 0, 2999, 1999, 7);
  EXPECT_EQ(copy.Get(15, 15), 0x445566u);
  EXPECT_EQ(copy.Get(2920, 1920), 0x445566u);
  EXPECT_EQ(s.Get(2920, 1920), 7u);
  EXPECT_EQ(s.Get(2999, 1999), 7u);
}

TEST(TiledSurface, TransfersLargerThanTheWindowAndWithinItselfAreExact) {
  Surface s = Tiled(2000, 1000, size_t{64} << 20, 2000, 1000);
  Surface big(900, 700, 0);
  for (int y = 0; y < 700; ++y)
    for (int x = 0; x < 900; ++x) big.Set(x, y, static_cast<Color>(x + 1000 * y));
  lv::BitBlt(s, 50, 20, 900, 700, big, 0, 0, lv::RasterOp::SrcCopy);
  // An overlapping copy of the surface onto itself reads before it writes.
  lv::BitBlt(s, 90, 60, 800, 600, s, 50, 20, lv::RasterOp::SrcCopy);
  for (int y = 0; y < 1000; y += 7)
    for (int x = 0; x < 2000; x += 3) {
      Color want = 0x123456;
      if (x >= 50 && x < 950 && y >= 20 && y < 720) want = static_cast<Color>((x - 50) + 1000 * (y - 20));
      if (x >= 90 && x < 890 && y >= 60 && y < 660) want = static_cast<Color>((x - 90) + 1000 * (y - 60));
      ASSERT_EQ(s.Get(x, y), want) << x << "," << y;
    }
}

TEST(TiledSurface, PastTheBoundTheLeastRecentlyUsedTilesReadAsTheSource) {
  // Room for 100 tiles; the source covers only the left 40 tile columns.
  const int cols = 50, rows = 20;
  Surface s = Tiled(cols * T, rows * T, size_t{100} * T * T * 4, 40 * T, rows * T);
  // Mark every tile, row by row, the window following: 1000 tiles drawn,
  // so most must go.
  for (int ty = 0; ty < rows; ++ty)
    for (int tx = 0; tx < cols; ++tx) lv::FillBox(s, tx * T, ty * T, tx * T + T - 1, ty * T + T - 1, Mark(tx, ty));
  EXPECT_GT(s.EvictedTiles(), 800);
  EXPECT_LT(s.StoredBytes(), size_t{100} * T * T * 4 + (size_t{2} << 20));
  // The last tiles drawn are kept exactly (and those the window's moves
  // fetched again); the first ones show the source (black beyond it).
  int kept = 0;
  for (int ty = 0; ty < rows; ++ty)
    for (int tx = 0; tx < cols; ++tx) {
      const int x = tx * T + 33, y = ty * T + 40;
      const Color c = s.Get(x, y);
      if (c == Mark(tx, ty)) {
        ++kept;
      } else {
        EXPECT_EQ(c, tx < 40 ? Pattern::Value(x, y) : 0u) << tx << "," << ty;
        EXPECT_LT(ty * cols + tx, rows * cols - 20) << "a recent tile was dropped: " << tx << "," << ty;
      }
    }
  EXPECT_GE(kept, 50);
  EXPECT_LE(kept, 100 + Surface::kWindowTiles * Surface::kWindowTiles);
  EXPECT_EQ(s.Get(40 * T + 3, 3), 0u) << "an early tile beyond the source";
}
