// SPDX-License-Identifier: MIT
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/color.h"
#include "gfx/masked_sprite.h"

namespace lv {

enum class RasterOp { SrcCopy, SrcAnd, SrcInvert };

// Composes rows of a surface that stores nothing itself.
class RowSource {
 public:
  virtual ~RowSource() = default;
  // Fills `count` pixels of row y starting at x; only called for pixels
  // inside the drawing area.
  virtual void Row(int x, int y, int count, Color* out) const = 0;
};

// An off-screen picture surface. Coordinates are pixels of the drawing area;
// the outer size adds the 2-pixel frame on each side.
//
// Storage may cover only a window of the drawing area (a level of 1023 x 1024
// cells would need gigabytes): pixels outside the storage read as black and
// writes there are dropped. A surface may instead be backed by a row source
// that composes any row on demand (the level image is a pure function of the
// map and the sheet).
struct TiledStore;
struct TiledStoreDelete {
  void operator()(TiledStore* t) const;
};

class Surface {
 public:
  // Side of the square tiles a tiled surface stores its pixels in.
  static constexpr int kTile = 64;
  // Side of the window a tiled surface keeps contiguous, in tiles: any
  // rectangle up to 5 tiles + 1 pixel wide and high fits in it.
  static constexpr int kWindowTiles = 6;

  Surface() = default;
  Surface(int width, int height, Color background = 0) { Resize(width, height, background); }
  Surface(const Surface& other);
  Surface(Surface&& other) noexcept;
  Surface& operator=(const Surface& other);
  Surface& operator=(Surface&& other) noexcept;
  ~Surface();

  int Width() const { return width_; }
  int Height() const { return height_; }
  int OuterWidth() const { return width_ + 4; }
  int OuterHeight() const { return height_ + 4; }

  // New drawing area, all of it stored and cleared to `background`.
  void Resize(int width, int height, Color background = 0);
  // Keeps the logical size but stores only the given rectangle (clipped to
  // the drawing area), cleared to `background`; the source, if any, is
  // dropped.
  void SetStorageWindow(int x, int y, int w, int h, Color background = 0);
  // Keeps the logical size, stores nothing; reads come from the source.
  void SetSource(std::shared_ptr<RowSource> source);
  RowSource* Source() const { return source_.get(); }
  // New drawing area that stores nothing and has no source yet.
  void SetArea(int width, int height, Color background = 0);
  // Moves the stored rectangle, keeping the pixels that lie in both the old
  // and the new one; the rest of the new one is `background`. With
  // `beyondArea` the rectangle is not clipped to the drawing area (reads and
  // writes there work as inside it). With `discard` the kept pixels are left
  // unspecified: for a caller that overwrites every stored pixel next.
  void MoveStorageWindow(int x, int y, int w, int h, bool beyondArea, bool discard = false);
  size_t StoredBytes() const;

  // Persistent sparse storage (the view buffer): the logical size stays,
  // and pixels drawn anywhere in the cover rectangle [0, coverW) x
  // [0, coverH) stay until drawn over; pixels never drawn read as
  // `initial`; anything outside the cover reads black and writes there are
  // dropped. Memory follows the area drawn, in kTile squares allocated on
  // first write, at most `maxTileBytes` of them. Past that the least
  // recently used tile leaves memory without losing a pixel: dropped when
  // it shows what `level` shows at its place (black outside its levelW x
  // levelH area), else kept as its differences from that, in at most
  // `maxPackedBytes`, and past that in an unlinked temporary file (in
  // memory after all should the file fail). A contiguous window of
  // kWindowTiles x kWindowTiles tiles is kept where drawing happens (the
  // stored rectangle: StoreX() and the rest), moved on demand, so transfers
  // never cross tile edges while they stay in it.
  void SetTiled(int coverW, int coverH, Color initial, std::shared_ptr<const RowSource> level, int levelW,
                int levelH, size_t maxTileBytes, size_t maxPackedBytes);
  bool Tiled() const { return tiles_ != nullptr; }
  // For a tiled surface: moves the window so that it holds the rectangle
  // (clipped to the cover) when it does not yet; the rectangle must fit in
  // kWindowTiles - 1 tiles + 1 pixel each way (Reach splits larger ones).
  // `write` marks the rectangle drawn; `overwrite` says every pixel of it is
  // written next, so what it held need not be fetched.
  enum class Access { Write, Overwrite };
  void Reach(int x, int y, int w, int h, Access access = Access::Write);
  // Calls f(x, y, w, h) for pieces of the rectangle, each reached first, so
  // that drawing inside a piece lands in the window. One piece when the
  // surface is not tiled or the rectangle fits.
  template <class F>
  void ForEachReached(int x, int y, int w, int h, Access access, F&& f);
  // The rectangle copied from the same place of `from` (the view square
  // out of the level image). A tiled surface copies only what may differ:
  // what came into the square since the last refresh and what was drawn
  // over it, while `from`'s version and `key` (for changes `from` cannot
  // see, as those of its row source) stay the same.
  void RefreshFrom(int x, int y, int w, int h, const Surface& from, uint64_t key);
  // For a tiled surface: whether the tile of the cover lies in the window
  // (drawing there is immediate).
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

  // Tiles that left memory to keep the bound, since SetTiled, by how.
  struct TileCounts {
    long dropped = 0, packed = 0, spilled = 0;
    size_t packedBytesPeak = 0, spilledBytesPeak = 0;
  };
  long EvictedTiles() const;
  TileCounts TileStats() const;

  // Calls f(row, x, y, n) for every stored span [x, x + n) of row y inside
  // the rectangle, `row` pointing at its first pixel, marking them drawn.
  // On a tiled surface the spans outside the window lie in tiles (made on
  // demand); a large rectangle about to be overwritten brings the window to
  // it first.
  template <class F>
  void ForEachSpan(int x, int y, int w, int h, Access access, F&& f) {
    SpansOf(x, y, w, h, access, [](void* c, Color* row, int px, int py, int n) { (*static_cast<F*>(c))(row, px, py, n); },
            &f);
  }

  int StoreX() const { return storeX_; }
  int StoreY() const { return storeY_; }
  int StoreW() const { return storeW_; }
  int StoreH() const { return storeH_; }
  bool HasSource() const { return static_cast<bool>(source_); }

  Color Get(int x, int y) const;
  void Set(int x, int y, Color c);
  // Reads count pixels of row y from x into out; outside the surface black.
  void ReadRow(int x, int y, int count, Color* out) const;
  // Pointer to stored pixel (x, y), or nullptr when not stored.
  // The stored pixel at (x, y) when the whole rectangle is stored in one
  // piece (rows StoreW() apart), marked drawn; else nullptr.
  Color* StoredRect(int x, int y, int w, int h) {
    if (w <= 0 || h <= 0 || !WindowHolds(x, y, x + w, y + h)) return nullptr;
    Changed();
    if (tiles_) MarkDrawn(x, y, x + w, y + h);
    return &pixels_[static_cast<size_t>(y - storeY_) * storeW_ + (x - storeX_)];
  }
  // For a tiled surface: the stored pixel (x, y) of a rectangle that lies
  // in one tile of the cover, ready to be drawn into and marked drawn, rows
  // `stride` apart (in the window or in the tile itself); nullptr when the
  // surface is not tiled or the rectangle is not so placed.
  Color* TileRect(int x, int y, int w, int h, size_t& stride);
  // The cover of a tiled surface (0 x 0 when not tiled).
  int CoverWidth() const;
  int CoverHeight() const;
  // For a tiled surface, a write through it must stay inside one tile or
  // the next to the right.
  Color* StoredPixel(int x, int y);
  const Color* StoredPixel(int x, int y) const;

  // Changes whenever the pixels may have changed, and differs between any
  // two surfaces: what was computed from a surface's pixels is current while
  // its version stays.
  uint64_t Version() const { return version_; }

  Color fillColor = 0;  // the colour circles are filled with
  Color background = 0;

 private:
  int width_ = 0, height_ = 0;
  int storeX_ = 0, storeY_ = 0, storeW_ = 0, storeH_ = 0;
  std::vector<Color> pixels_;
  std::shared_ptr<RowSource> source_;
  std::unique_ptr<TiledStore, TiledStoreDelete> tiles_;
  uint64_t version_ = NextVersion();

  static uint64_t NextVersion();
  // Before any change of the pixels.
  void Changed() { version_ = NextVersion(); }

  friend struct TiledStore;
  bool WindowHolds(int x0, int y0, int x1, int y1) const {
    return x0 >= storeX_ && y0 >= storeY_ && x1 <= storeX_ + storeW_ && y1 <= storeY_ + storeH_;
  }
  void MarkDrawn(int x0, int y0, int x1, int y1);
  using SpanFn = void (*)(void*, Color*, int, int, int);
  void SpansOf(int x, int y, int w, int h, Access access, SpanFn fn, void* context);
  void MoveWindow(int x0, int y0, int x1, int y1, bool overwrite);
  void ReadTiledRow(int x, int y, int count, Color* out) const;
  // The part of the cover a rectangle touches (false when none).
  bool ClipToCover(int& x0, int& y0, int& x1, int& y1) const;
};

template <class F>
void Surface::ForEachReached(int x, int y, int w, int h, Access access, F&& f) {
  if (w <= 0 || h <= 0) return;
  int x0 = x, y0 = y, x1 = x + w, y1 = y + h;
  if (!tiles_ || WindowHolds(x0, y0, x1, y1) || !ClipToCover(x0, y0, x1, y1)) {
    if (tiles_ && WindowHolds(x0, y0, x1, y1)) MarkDrawn(x0, y0, x1, y1);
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

// The three block transfers of the game. The destination rectangle is clipped
// to the destination's drawing area; a source pixel outside the source's
// drawing area reads as black.
void BitBlt(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy, RasterOp op);

// Filled box between two corners, both included, outline and inside alike.
void FillBox(Surface& s, int x1, int y1, int x2, int y2, Color c);

// Circle of the given radius: the pixels with dx*dx + dy*dy <= r*r take the
// surface's fill colour, the rim (the outermost ring) takes `c`.
void DrawCircle(Surface& s, int cx, int cy, int radius, Color c);

}  // namespace lv
