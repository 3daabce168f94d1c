// SPDX-License-Identifier: MIT
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "gfx/color.h"

namespace lv {

enum class RasterOp { SrcCopy, SrcAnd, SrcInvert };

// What every picture of the drawing layer is drawn into and read from: an
// area of pixels (coordinates of the drawing area; the outer size adds
// the 2-pixel frame on each side) of which one rectangle is stored, rows
// StoreW() apart. The kinds place that rectangle: the plain bitmap
// (Surface, below) stores the whole area, the full-size view
// (full_view.h) a window its owner places, the tiled view
// (tiled_view.h) a window over its tiles, a row surface (row_surface.h)
// nothing, its rows coming from a source. The calls below draw into or
// read from any kind, picking the layout by a tag inside the layer, not by
// a virtual call. Pixels outside the stored rectangle read as black and
// writes there are dropped.
//
// A canvas is not copied or assigned as a canvas: each kind copies as its
// own type only, so no part of one becomes another.
class Canvas {
 public:
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  int OuterWidth() const { return width_ + 4; }
  int OuterHeight() const { return height_ + 4; }

  // Memory the surface takes for its pixels (and, for the tiled view, its
  // tiles and records).
  size_t StoredBytes() const;

  // Whether every transfer of this surface as a source can read the stored
  // rectangle itself (what lies outside reads black).
  bool ReadsStored() const { return layout_ == Layout::kPlain || layout_ == Layout::kWindow; }

  // `Write` marks what is drawn; `Overwrite` says every pixel of it is
  // written next, so what it held need not be fetched.
  enum class Access { Write, Overwrite };

  // Calls f(row, x, y, n) for every stored span [x, x + n) of row y inside
  // the rectangle, `row` pointing at its first pixel, marking them drawn.
  // On the tiled view the spans outside its window lie in tiles (made on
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

  Color Get(int x, int y) const;
  void Set(int x, int y, Color c);
  // Reads count pixels of row y from x into out; outside the surface black.
  void ReadRow(int x, int y, int count, Color* out) const;
  // The stored pixel at (x, y) when the whole rectangle is stored in one
  // piece (rows StoreW() apart), marked drawn; else nullptr.
  Color* StoredRect(int x, int y, int w, int h) {
    if (w <= 0 || h <= 0 || !WindowHolds(x, y, x + w, y + h)) return nullptr;
    Changed();
    if (layout_ == Layout::kTiled) ViewDrawn(x, y, x + w, y + h);
    return &pixels_[static_cast<size_t>(y - storeY_) * storeW_ + (x - storeX_)];
  }
  // The stored pixel at (x, y) for reading when the whole rectangle is
  // stored and what is stored there is what the canvas shows (on the tiled
  // view, its window); else nullptr.
  const Color* ReadableRect(int x, int y, int w, int h) const {
    if (w <= 0 || h <= 0 || layout_ == Layout::kRows || !WindowHolds(x, y, x + w, y + h)) return nullptr;
    return &pixels_[static_cast<size_t>(y - storeY_) * storeW_ + (x - storeX_)];
  }
  // Pointer to stored pixel (x, y), or nullptr when not stored. On the
  // tiled view a write through it must stay inside one tile or the next to
  // the right.
  Color* StoredPixel(int x, int y);
  const Color* StoredPixel(int x, int y) const;

  // Changes whenever the pixels may have changed, and differs between any
  // two surfaces: what was computed from a surface's pixels is current while
  // its version stays.
  uint64_t Version() const { return version_; }

  Color fillColor = 0;  // the colour circles are filled with
  Color background = 0;

 protected:
  // What the stored rectangle is: the whole area (a plain bitmap), a window
  // placed by its owner (the full-size view), the tiled view's window over
  // its tiles, or nothing, the rows coming from a source.
  enum class Layout : uint8_t { kPlain, kWindow, kTiled, kRows };
  // Side of the square tiles of the tiled view.
  static constexpr int kViewTile = 64;
  explicit Canvas(Layout layout) : layout_(layout) {}
  ~Canvas() = default;
  // The copy and move of a kind: the kind takes the rest.
  struct Derived {};
  Canvas(const Canvas& other, Derived) { CopyFrom(other); }
  Canvas(Canvas&& other, Derived) noexcept { MoveFrom(other); }
  void CopyFrom(const Canvas& o);
  void MoveFrom(Canvas& other) noexcept;

  // New drawing area that stores nothing, of the given layout.
  void SetArea(int width, int height, Color background, Layout layout);
  // New drawing area, all of it stored and cleared to `background`.
  void SetWhole(int width, int height, Color background);
  void Changed() { version_ = NextVersion(); }
  bool WindowHolds(int x0, int y0, int x1, int y1) const {
    return x0 >= storeX_ && y0 >= storeY_ && x1 <= storeX_ + storeW_ && y1 <= storeY_ + storeH_;
  }
  Color* WindowPixel(int x, int y) { return &pixels_[static_cast<size_t>(y - storeY_) * storeW_ + (x - storeX_)]; }

  Layout layout_ = Layout::kPlain;
  int width_ = 0, height_ = 0;
  int storeX_ = 0, storeY_ = 0, storeW_ = 0, storeH_ = 0;
  std::vector<Color> pixels_;

 private:
  uint64_t version_ = NextVersion();

  // Blocks of numbers per thread: unique across threads without an atomic
  // step per change (a frame makes hundreds). Inline, as every drawing call
  // takes one.
  static uint64_t NextVersion() {
    constexpr uint64_t kBlock = uint64_t{1} << 20;
    thread_local uint64_t next = 0, end = 0;
    if (next == end) [[unlikely]] {
      next = blocks_.fetch_add(1, std::memory_order_relaxed) * kBlock;
      end = next + kBlock;
    }
    return next++;
  }
  static inline std::atomic<uint64_t> blocks_{1};
  // Everything but the pixels.
  void CopyShape(const Canvas& o);
  using SpanFn = void (*)(void*, Color*, int, int, int);
  void SpansOf(int x, int y, int w, int h, Access access, SpanFn fn, void* context);

  // The tiled view's parts of the calls above, defined with it
  // (tiled_view.cpp, tiled_window.cpp).
  void ViewDrawn(int x0, int y0, int x1, int y1);
  void ViewSpans(int x, int y, int w, int h, Access access, SpanFn fn, void* context);
  void ViewRow(int x, int y, int count, Color* out) const;
  size_t ViewBytes() const;
};

// The plain bitmap: the sheet, the menus, the icon and the client area.
// It copies and moves as a bitmap; nothing else converts to one.
class Surface : public Canvas {
 public:
  Surface() : Canvas(Layout::kPlain) {}
  Surface(int width, int height, Color background = 0) : Canvas(Layout::kPlain) { Resize(width, height, background); }
  Surface(const Surface& other) : Canvas(other, Derived{}) {}
  Surface(Surface&& other) noexcept : Canvas(std::move(other), Derived{}) {}
  Surface& operator=(const Surface& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }
  Surface& operator=(Surface&& other) noexcept {
    MoveFrom(other);
    return *this;
  }
  // New drawing area, all of it stored and cleared to `background`.
  void Resize(int width, int height, Color background = 0) { SetWhole(width, height, background); }
};

// The three block transfers of the game. The destination rectangle is clipped
// to the destination's drawing area; a source pixel outside the source's
// drawing area reads as black.
void BitBlt(Canvas& dst, int dx, int dy, int w, int h, const Canvas& src, int sx, int sy, RasterOp op);

// Filled box between two corners, both included, outline and inside alike.
void FillBox(Canvas& s, int x1, int y1, int x2, int y2, Color c);

// Circle of the given radius: the pixels with dx*dx + dy*dy <= r*r take the
// surface's fill colour, the rim (the outermost ring) takes `c`.
void DrawCircle(Canvas& s, int cx, int cy, int radius, Color c);

}  // namespace lv
