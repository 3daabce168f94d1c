// SPDX-License-Identifier: MIT
#pragma once
#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

#include "gfx/masked_sprite.h"
#include "gfx/row_source.h"
#include "gfx/surface.h"

namespace lv {

struct TiledStore;
struct TiledStoreDelete {
  void operator()(TiledStore* t) const;
};

// The view buffer: persistent sparse storage. The logical size stays, and
// pixels drawn anywhere in the cover rectangle [0, coverW) x [0, coverH)
// stay until drawn over; pixels never drawn read as `initial`; anything
// outside the cover reads black and writes there are dropped. Memory
// follows the area drawn, in kTile squares allocated on first write, at
// most `maxTileBytes` of them. Past that the least recently used tile
// leaves memory without losing a pixel: dropped when it shows what `level`
// shows at its place (black outside its levelW x levelH area), else kept as
// its differences from that, in at most `maxPackedBytes`, and past that in
// an unlinked temporary file (in memory after all should the file fail). A
// contiguous window of kWindowTiles x kWindowTiles tiles is kept where
// drawing happens (the stored rectangle: StoreX() and the rest), moved on
// demand, so transfers never cross tile edges while they stay in it.
class TiledView : public Canvas {
 public:
  // Side of the square tiles the view stores its pixels in.
  static constexpr int kTile = kViewTile;
  // Side of the window kept contiguous, in tiles: any rectangle up to 5
  // tiles + 1 pixel wide and high fits in it.
  static constexpr int kWindowTiles = 6;

  // Stores nothing until SetTiled.
  TiledView() : Canvas(Layout::kWindow) {}
  TiledView(const TiledView& other);
  TiledView(TiledView&& other) noexcept;
  TiledView& operator=(const TiledView& other);
  TiledView& operator=(TiledView&& other) noexcept;
  ~TiledView();

  // New drawing area with no cover yet (stores nothing, reads black).
  void SetArea(int width, int height, Color background = 0);
  void SetTiled(int coverW, int coverH, Color initial, std::shared_ptr<const RowSource> level, int levelW,
                int levelH, size_t maxTileBytes, size_t maxPackedBytes);

  // Moves the window so that it holds the rectangle (clipped to the cover)
  // when it does not yet; the rectangle must fit in kWindowTiles - 1 tiles
  // + 1 pixel each way (ForEachReached splits larger ones). The rectangle is
  // marked drawn.
  void Reach(int x, int y, int w, int h, Access access = Access::Write);
  // Calls f(x, y, w, h) for pieces of the rectangle, each reached first, so
  // that drawing inside a piece lands in the window. One piece when the
  // rectangle fits.
  template <class F>
  void ForEachReached(int x, int y, int w, int h, Access access, F&& f);
  // The rectangle copied from the same place of `from` (the view square
  // out of the level image), only what may differ: what came into the
  // square since the last refresh and what was drawn over it, while
  // `from`'s version and `key` (for changes `from` cannot see, as those of
  // its row source) stay the same.
  void RefreshFrom(int x, int y, int w, int h, const Canvas& from, uint64_t key);
  // A masked sprite with its corner at (x, y), drawn by row(d, r, c0, c1):
  // its row r, columns [c0, c1), onto d. Tile by tile as the spans would
  // go, at most four pieces: drawn straight into a tile of the window,
  // recorded for the others (a sprite without mixing runs; drawn out when
  // something needs them). A sprite that mixes pixels needs what lies
  // under it: the tile's record is drawn out and then the sprite. What
  // lies outside the cover is dropped.
  template <class Row>
  void DrawSprite(int x, int y, const std::shared_ptr<const MaskedSprite>& shape, Row&& row);
  // Whether the tile of the cover lies in the window (drawing there is
  // immediate).
  bool TileInWindow(int tx, int ty) const;
  // Records a sprite with no mixing run drawn into tile (tx, ty) outside
  // the window, its corner at (ox, oy) from the tile's, instead of drawing
  // it: records are drawn out, newest first and each pixel once, before
  // anything reads or writes the tile, when it comes into the window, or
  // when the records grow past their bound (so no frame pays for all).
  void RecordSprite(int tx, int ty, int ox, int oy, const std::shared_ptr<const MaskedSprite>& sprite);
  // Sprites recorded and not yet drawn out, and the memory they take.
  size_t RecordedSprites() const;
  size_t RecordBytes() const;

  // Tiles that left memory to keep the bound, since SetTiled, by how, and
  // the records of sprites that left it as records (not as the pixels they
  // draw), by where they went.
  struct TileCounts {
    long dropped = 0, packed = 0, spilled = 0;
    long recordsPacked = 0, recordsSpilled = 0;
    size_t packedBytesPeak = 0, spilledBytesPeak = 0;
  };
  long EvictedTiles() const;
  TileCounts TileStats() const;

  // The stored pixel (x, y) of a rectangle that lies in one tile of the
  // cover, ready to be drawn into and marked drawn, rows `stride` apart (in
  // the window or in the tile itself); nullptr when the rectangle is not so
  // placed.
  Color* TileRect(int x, int y, int w, int h, size_t& stride);
  // The cover (0 x 0 before SetTiled).
  int CoverWidth() const;
  int CoverHeight() const;

 private:
  friend class Canvas;
  std::unique_ptr<TiledStore, TiledStoreDelete> tiles_;

  // Whether the view draws into its tiles: from SetTiled until SetArea.
  bool Tiled() const { return layout_ == Layout::kTiled; }

  void MarkDrawn(int x0, int y0, int x1, int y1);
  void Spans(int x, int y, int w, int h, Access access, void (*fn)(void*, Color*, int, int, int), void* context);
  void MoveWindow(int x0, int y0, int x1, int y1, bool overwrite);
  void ReadTiledRow(int x, int y, int count, Color* out) const;
  // The part of the cover a rectangle touches (false when none).
  bool ClipToCover(int& x0, int& y0, int& x1, int& y1) const;
};

template <class F>
void TiledView::ForEachReached(int x, int y, int w, int h, Access access, F&& f) {
  if (w <= 0 || h <= 0) return;
  int x0 = x, y0 = y, x1 = x + w, y1 = y + h;
  if (!Tiled() || WindowHolds(x0, y0, x1, y1) || !ClipToCover(x0, y0, x1, y1)) {
    if (Tiled() && WindowHolds(x0, y0, x1, y1)) MarkDrawn(x0, y0, x1, y1);
    f(x, y, w, h);
    return;
  }
  // Pieces on the tile grid, each small enough for the window.
  constexpr int step = (kWindowTiles - 1) * kTile;
  auto floorTo = [](int v) { return v >= 0 ? v / kTile * kTile : -((-v + kTile - 1) / kTile) * kTile; };
  const bool fits = x1 - floorTo(x0) <= step + kTile && y1 - floorTo(y0) <= step + kTile;
  if (fits) {
    Reach(x0, y0, x1 - x0, y1 - y0, access);
    f(x0, y0, x1 - x0, y1 - y0);
    return;
  }
  for (int py = floorTo(y0); py < y1; py += step)
    for (int px = floorTo(x0); px < x1; px += step) {
      const int a = std::max(px, x0), b = std::min(px + step, x1);
      const int c = std::max(py, y0), d = std::min(py + step, y1);
      Reach(a, c, b - a, d - c, access);
      f(a, c, b - a, d - c);
    }
}

template <class Row>
void TiledView::DrawSprite(int x, int y, const std::shared_ptr<const MaskedSprite>& shape, Row&& row) {
  const MaskedSprite& sh = *shape;
  constexpr int n = MaskedSprite::kSide;
  const int64_t top = int64_t{y} + sh.top;
  if (sh.top >= sh.bottom || top > INT32_MAX || x > INT32_MAX - n) return;
  const int rows = sh.bottom - sh.top;
  if (!Tiled()) {
    ForEachSpan(x, static_cast<int>(top), n, rows, Access::Write,
                [&](Color* d, int px, int py, int w) { row(d, py - y, px - x, px - x + w); });
    return;
  }
  const int64_t cx0 = std::max<int64_t>(x, 0), cx1 = std::min<int64_t>(int64_t{x} + n, CoverWidth());
  const int64_t cy0 = std::max<int64_t>(top, 0), cy1 = std::min<int64_t>(top + rows, CoverHeight());
  if (cx0 >= cx1 || cy0 >= cy1) return;
  constexpr int T = kTile;
  for (int py = static_cast<int>(cy0); py < cy1;) {
    const int pyEnd = static_cast<int>(std::min<int64_t>(cy1, (py / T + 1) * int64_t{T}));
    for (int px = static_cast<int>(cx0); px < cx1;) {
      const int pxEnd = static_cast<int>(std::min<int64_t>(cx1, (px / T + 1) * int64_t{T}));
      if (!sh.mixes && !TileInWindow(px / T, py / T)) {
        const int tx = px / T, ty = py / T;
        RecordSprite(tx, ty, x - tx * T, y - ty * T, shape);
        px = pxEnd;
        continue;
      }
      size_t stride = 0;
      Color* d = TileRect(px, py, pxEnd - px, pyEnd - py, stride);
      if (d)
        for (int r = py; r < pyEnd; ++r, d += stride) row(d, r - y, px - x, pxEnd - x);
      px = pxEnd;
    }
    py = pyEnd;
  }
}

}  // namespace lv
