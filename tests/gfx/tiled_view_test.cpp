// SPDX-License-Identifier: MIT
// The tiled surface of the view buffer on its own: what is drawn stays
// wherever it was drawn, what was never drawn reads as the initial colour,
// and past the memory bounds tiles leave memory (dropped, packed or spilled
// to a file) without losing a pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gfx/tiled_view.h"

using lv::Color;
using lv::Surface;

namespace {

constexpr int T = lv::TiledView::kTile;

// What a dropped tile shows: a different value at every pixel.
class Pattern : public lv::RowSource {
 public:
  void Row(int x, int y, int count, Color* out) const override {
    for (int i = 0; i < count; ++i) out[i] = Value(x + i, y);
  }
  static Color Value(int x, int y) { return static_cast<Color>(0x100000 + x + 5000 * y); }
};

lv::TiledView Tiled(int w, int h, size_t bytes, int sourceW, int sourceH, size_t packedBytes = size_t{64} << 20) {
  lv::TiledView s;
  s.SetArea(w, h);
  s.SetTiled(w, h, 0x123456, std::make_shared<Pattern>(), sourceW, sourceH, bytes, packedBytes);
  return s;
}

Color Mark(int tx, int ty) { return static_cast<Color>(0xA00000 + tx * 256 + ty); }

}  // namespace

TEST(TiledSurface, DrawingStaysEverywhereInTheCoverAndNothingOutside) {
  lv::TiledView s = Tiled(3000, 2000, size_t{64} << 20, 3000, 2000);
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
  lv::TiledView copy = s;
  lv::FillBox(s, 0, 0, 2999, 1999, 7);
  EXPECT_EQ(copy.Get(15, 15), 0x445566u);
  EXPECT_EQ(copy.Get(2920, 1920), 0x445566u);
  EXPECT_EQ(s.Get(2920, 1920), 7u);
  EXPECT_EQ(s.Get(2999, 1999), 7u);
}

TEST(TiledSurface, TransfersLargerThanTheWindowAndWithinItselfAreExact) {
  lv::TiledView s = Tiled(2000, 1000, size_t{64} << 20, 2000, 1000);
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

// What the drawing below leaves at a pixel of tile (tx, ty), pass `pass`:
// a tile of the source with a few marks (a trail), a tile wholly drawn
// over, or a tile showing the source untouched.
// Some tiles are drawn only in part: the rest stays the initial colour.
bool PartlyDrawn(int tx, int ty) { return (tx * 7 + ty) % 5 == 0; }

Color Expected(int x, int y, int pass, int sourceW) {
  const int tx = x / T, ty = y / T;
  if (PartlyDrawn(tx, ty) && x % T >= 40) return 0x123456;
  const Color source = x < sourceW ? Pattern::Value(x, y) : 0u;
  switch ((tx + ty + pass) % 3) {
    case 0: return (x % T == (ty * 7 + pass) % T || y % T == 5) ? Mark(tx, ty) + static_cast<Color>(pass) : source;
    case 1: return Mark(tx, ty) ^ static_cast<Color>(x * 31 + y + pass);
    default: return source;
  }
}

void Draw(lv::Canvas& s, int cols, int rows, int pass, int sourceW) {
  for (int ty = 0; ty < rows; ++ty)
    for (int tx = 0; tx < cols; ++tx) {
      const int x0 = tx * T, y0 = ty * T;
      // The refresh a view does: the source first, then what lies over it.
      Surface tile(T, T);
      for (int y = 0; y < T; ++y)
        for (int x = 0; x < T; ++x) tile.Set(x, y, Expected(x0 + x, y0 + y, pass, sourceW));
      lv::BitBlt(s, x0, y0, PartlyDrawn(tx, ty) ? 40 : T, T, tile, 0, 0, lv::RasterOp::SrcCopy);
    }
}

// Room for 100 whole tiles of 1000; the source covers only the left 40 tile
// columns. Every pixel reads back as drawn, whichever way its tile left
// memory, and after a second pass over tiles that had left it.
TEST(TiledSurface, PastTheBoundsEveryPixelReadsBackAsDrawn) {
  const int cols = 50, rows = 20;
  struct Case {
    const char* name;
    size_t packedBytes;
    bool spills;
    const char* tmpdir;  // else as it is
  };
  const char* was = std::getenv("TMPDIR");
  const std::string tmpdir = was ? was : "";
  for (const Case& c : {Case{"packed in memory", size_t{64} << 20, false, nullptr},
                        Case{"spilled to a file", 1 << 16, true, nullptr},
                        Case{"no temporary folder", 1 << 16, false, "/nonexistent-leapvista-folder"}}) {
    if (c.tmpdir) setenv("TMPDIR", c.tmpdir, 1);
    lv::TiledView s = Tiled(cols * T, rows * T, size_t{100} * T * T * 4, 40 * T, rows * T, c.packedBytes);
    for (int pass = 0; pass < 2; ++pass) {
      Draw(s, cols, rows, pass, 40 * T);
      const lv::TiledView::TileCounts n = s.TileStats();
      EXPECT_GT(n.dropped, 200) << c.name;
      EXPECT_GT(n.packed + n.spilled, 400) << c.name;
      EXPECT_EQ(n.spilled > 0, c.spills) << c.name;
      if (!c.tmpdir) {
        EXPECT_LE(n.packedBytesPeak, c.packedBytes) << c.name;
      }
      if (!c.tmpdir) {
        EXPECT_LT(s.StoredBytes(), size_t{100} * T * T * 4 + c.packedBytes + (size_t{1} << 20)) << c.name;
      }
      // Read in a different order from the drawing: backwards by column.
      std::vector<Color> row(cols * T);
      for (int y = rows * T - 1; y >= 0; y -= 3) {
        s.ReadRow(0, y, cols * T, row.data());
        for (int x = 0; x < cols * T; ++x)
          ASSERT_EQ(row[static_cast<size_t>(x)], Expected(x, y, pass, 40 * T))
              << c.name << " pass " << pass << " at " << x << "," << y;
      }
    }
    // A copy owns every record (none in a shared file) and reads the same.
    lv::TiledView copy = s;
    lv::FillBox(s, 0, 0, cols * T - 1, rows * T - 1, 9);
    for (int y = 0; y < rows * T; y += 37)
      for (int x = 0; x < cols * T; x += 11) ASSERT_EQ(copy.Get(x, y), Expected(x, y, 1, 40 * T)) << c.name;
    if (was)
      setenv("TMPDIR", tmpdir.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
}
