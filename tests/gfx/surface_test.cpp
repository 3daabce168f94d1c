// SPDX-License-Identifier: MIT
#include "gfx/surface.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "gfx/full_view.h"
#include "gfx/row_surface.h"
#include "gfx/tiled_view.h"
#include "gfx/view_buffer.h"

using namespace lv;

namespace {
Surface Filled(int w, int h, Color c) { return Surface(w, h, c); }
}  // namespace

TEST(BitBlt, EachRasterOperationCombinesAsGdiDoes) {
  struct Case {
    RasterOp op;
    Color dst, src, out;
  } cases[] = {
      {RasterOp::SrcCopy, 0x123456, 0xABCDEF, 0xABCDEF},
      {RasterOp::SrcAnd, 0xFF00FF, 0x0F0F0F, 0x0F000F},
      {RasterOp::SrcInvert, 0xFF00FF, 0x0F0F0F, 0xF00FF0},
  };
  for (const auto& c : cases) {
    Surface d = Filled(4, 4, c.dst), s = Filled(4, 4, c.src);
    BitBlt(d, 1, 1, 2, 2, s, 0, 0, c.op);
    EXPECT_EQ(d.Get(1, 1), c.out);
    EXPECT_EQ(d.Get(2, 2), c.out);
    EXPECT_EQ(d.Get(0, 0), c.dst);  // outside the rectangle: untouched
    EXPECT_EQ(d.Get(3, 3), c.dst);
  }
}

TEST(BitBlt, SourceOutsideItsSurfaceReadsBlackAndDestinationClips) {
  Surface src = Filled(2, 2, 0xFFFFFF);
  Surface dst = Filled(4, 4, 0x777777);
  // Source rectangle from (-1, -1): its first row and column lie outside.
  BitBlt(dst, 0, 0, 3, 3, src, -1, -1, RasterOp::SrcCopy);
  EXPECT_EQ(dst.Get(0, 0), 0u);
  EXPECT_EQ(dst.Get(1, 0), 0u);
  EXPECT_EQ(dst.Get(1, 1), 0xFFFFFFu);
  EXPECT_EQ(dst.Get(2, 2), 0xFFFFFFu);
  EXPECT_EQ(dst.Get(3, 3), 0x777777u);
  // A destination that hangs over every edge writes only inside.
  Surface big = Filled(8, 8, 0x00FF00);
  BitBlt(dst, -2, -2, 8, 8, big, 0, 0, RasterOp::SrcCopy);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.Get(x, y), 0x00FF00u);
  EXPECT_EQ(dst.Get(-1, 0), 0u);  // reads outside are black
  // Source to the right of the destination's edge: black comes in with AND.
  Surface d2 = Filled(4, 1, 0xFFFFFF);
  BitBlt(d2, 0, 0, 4, 1, src, 1, 0, RasterOp::SrcAnd);
  EXPECT_EQ(d2.Get(0, 0), 0xFFFFFFu);
  EXPECT_EQ(d2.Get(1, 0), 0u);
}

TEST(BitBlt, MaskThenSpriteLeavesTheBackgroundAroundTheSprite) {
  Surface sheet(2, 2, 0);
  sheet.Set(0, 0, 0x0000FF);   // sprite: red pixel, black elsewhere
  sheet.Set(0, 1, 0);          // mask row: black where opaque
  sheet.Set(1, 1, 0xFFFFFF);   // white where transparent
  Surface view = Filled(2, 1, 0x00FF00);
  BitBlt(view, 0, 0, 2, 1, sheet, 0, 1, RasterOp::SrcAnd);
  BitBlt(view, 0, 0, 2, 1, sheet, 0, 0, RasterOp::SrcInvert);
  EXPECT_EQ(view.Get(0, 0), 0x0000FFu);
  EXPECT_EQ(view.Get(1, 0), 0x00FF00u);
}

TEST(BitBlt, OverlappingCopyWithinOneSurface) {
  Surface s(4, 1, 0);
  for (int x = 0; x < 4; ++x) s.Set(x, 0, static_cast<Color>(x + 1));
  BitBlt(s, 1, 0, 3, 1, s, 0, 0, RasterOp::SrcCopy);
  EXPECT_EQ(s.Get(1, 0), 1u);
  EXPECT_EQ(s.Get(2, 0), 2u);
  EXPECT_EQ(s.Get(3, 0), 3u);
}

TEST(Surface, StorageWindowAndRowSourceKeepTheLogicalSize) {
  FullView s;
  s.SetArea(5000, 5000);
  s.SetStorageWindow(100, 100, 10, 10, 0x111111);
  EXPECT_EQ(s.OuterWidth(), 5004);
  EXPECT_EQ(s.Get(100, 100), 0x111111u);
  EXPECT_EQ(s.Get(99, 100), 0u);
  s.Set(50, 50, 5);  // dropped
  EXPECT_EQ(s.Get(50, 50), 0u);
  struct Ramp : lv::RowSource {
    void Row(int x, int y, int n, Color* out) const override {
      for (int i = 0; i < n; ++i) out[i] = static_cast<Color>((x + i) + 1000 * y);
    }
  };
  RowSurface g;
  g.SetArea(64, 64);
  g.SetSource(std::make_shared<Ramp>());
  EXPECT_EQ(g.Get(3, 2), 2003u);
  EXPECT_EQ(g.Get(64, 2), 0u);
  g.Set(3, 2, 7);  // dropped: nothing is stored
  EXPECT_EQ(g.Get(3, 2), 2003u);
  const RowSurface copy = g;
  EXPECT_EQ(copy.Get(5, 1), 1005u);
}

// No kind of picture becomes another: what keeps its pixels elsewhere (a
// row source, tiles) or only some of them (a window) does not copy, move
// or assign as a plain bitmap, a kind is not drawn through as a plain
// bitmap, and nothing resizes a view buffer or a row surface into one.
template <class K>
concept ResizableAsABitmap = requires(K& k) { k.Resize(1, 1, Color{0}); };

static_assert(!std::is_constructible_v<Surface, const TiledView&> && !std::is_constructible_v<Surface, TiledView&&>);
static_assert(!std::is_constructible_v<Surface, const RowSurface&> && !std::is_constructible_v<Surface, RowSurface&&>);
static_assert(!std::is_constructible_v<Surface, const FullView&> && !std::is_constructible_v<Surface, const ViewSlot&>);
static_assert(!std::is_assignable_v<Surface&, const TiledView&> && !std::is_assignable_v<Surface&, TiledView&&>);
static_assert(!std::is_convertible_v<TiledView&, Surface&> && !std::is_convertible_v<RowSurface&, Surface&>);
static_assert(!std::is_convertible_v<ViewSlot&, Surface&>);
static_assert(!std::is_copy_constructible_v<Canvas> && !std::is_copy_assignable_v<Canvas>);
static_assert(!std::is_move_assignable_v<Canvas>);
static_assert(!ResizableAsABitmap<Canvas> && !ResizableAsABitmap<TiledView> && !ResizableAsABitmap<RowSurface>);
static_assert(ResizableAsABitmap<Surface> && std::is_copy_constructible_v<Surface>);

// Each kind copies as itself, whole.
TEST(Surface, EachKindCopiesAsItself) {
  RowSurface rows;
  rows.SetArea(8, 8);
  TiledView tiled;
  tiled.SetArea(100, 100);
  tiled.SetTiled(100, 100, 0x123456, nullptr, 0, 0, 0, 0);
  lv::FillBox(tiled, 60, 60, 69, 69, 0xABCDEF);
  const TiledView tiledCopy = tiled;
  EXPECT_EQ(tiledCopy.Get(65, 65), 0xABCDEFu);
  EXPECT_EQ(tiledCopy.Get(10, 10), 0x123456u);
  FullView window;
  window.SetArea(50, 50);
  window.SetStorageWindow(10, 10, 5, 5, 0x222222);
  const FullView copy = window;
  EXPECT_EQ(copy.Get(12, 12), 0x222222u);
  EXPECT_EQ(copy.Get(9, 12), 0u);
  EXPECT_EQ(copy.OuterWidth(), 54);
}

TEST(Shapes, BoxIncludesBothCornersAndCircleIsRadiusFive) {
  Surface s(20, 20, 0);
  FillBox(s, 2, 3, 5, 7, 0xAA);
  EXPECT_EQ(s.Get(2, 3), 0xAAu);
  EXPECT_EQ(s.Get(5, 7), 0xAAu);
  EXPECT_EQ(s.Get(6, 7), 0u);
  EXPECT_EQ(s.Get(5, 8), 0u);
  Surface c(20, 20, 0);
  c.fillColor = 0x646464;
  DrawCircle(c, 10, 10, 5, 0x646464);
  int count = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      int dx = x - 10, dy = y - 10;
      bool in = dx * dx + dy * dy <= 25;
      EXPECT_EQ(c.Get(x, y), in ? 0x646464u : 0u) << x << "," << y;
      count += in;
    }
  EXPECT_EQ(count, 81);
}
