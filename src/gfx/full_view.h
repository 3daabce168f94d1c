// SPDX-License-Identifier: MIT
#pragma once
#include <climits>
#include <cstdint>
#include <memory>
#include <utility>

#include "gfx/masked_sprite.h"
#include "gfx/surface.h"

namespace lv {

// The full-size view buffer (--full-view): a surface whose pixels are one
// stored window of its area, placed and moved by its owner (the whole
// level and the menus' square), a reference for the tiled view.
class FullView : public Canvas {
 public:
  FullView() : Canvas(Layout::kWindow) {}
  // The picture's pixels, the whole of its area stored.
  explicit FullView(const Surface& picture) : Canvas(picture, Derived{}) { layout_ = Layout::kWindow; }
  FullView(const FullView& o) : Canvas(o, Derived{}) {}
  FullView(FullView&& o) noexcept : Canvas(std::move(o), Derived{}) {}
  FullView& operator=(const FullView& o) {
    CopyFrom(o);
    return *this;
  }
  FullView& operator=(FullView&& o) noexcept {
    MoveFrom(o);
    return *this;
  }

  // New drawing area, all of it stored and cleared to `background` (the
  // menus' square before a level).
  void Resize(int width, int height, Color background = 0) { SetWhole(width, height, background); }

  // New drawing area that stores nothing yet.
  void SetArea(int width, int height, Color background = 0) {
    Canvas::SetArea(width, height, background, Layout::kWindow);
  }
  // Keeps the logical size but stores only the given rectangle (clipped to
  // the drawing area), cleared to `background`.
  void SetStorageWindow(int x, int y, int w, int h, Color background = 0);
  // Moves the stored rectangle, keeping the pixels that lie in both the old
  // and the new one; the rest of the new one is `background`. With
  // `beyondArea` the rectangle is not clipped to the drawing area (reads and
  // writes there work as inside it). With `discard` the kept pixels are left
  // unspecified: for a caller that overwrites every stored pixel next.
  void MoveStorageWindow(int x, int y, int w, int h, bool beyondArea, bool discard = false);

  // The view buffer's calls, as the tiled view has them (tiled_view.h):
  // with every pixel stored, drawing needs no reach, a refresh is a copy,
  // and a sprite is drawn where it lands.
  void Reach(int, int, int, int, Access = Access::Write) {}
  template <class F>
  void ForEachReached(int x, int y, int w, int h, Access, F&& f) {
    f(x, y, w, h);
  }
  void RefreshFrom(int x, int y, int w, int h, const Canvas& from, uint64_t) {
    BitBlt(*this, x, y, w, h, from, x, y, RasterOp::SrcCopy);
  }
  template <class Row>
  void DrawSprite(int x, int y, const std::shared_ptr<const MaskedSprite>& shape, Row&& row) {
    const MaskedSprite& sh = *shape;
    const int64_t top = int64_t{y} + sh.top;
    if (sh.top >= sh.bottom || top > INT32_MAX || x > INT32_MAX - MaskedSprite::kSide) return;
    ForEachSpan(x, static_cast<int>(top), MaskedSprite::kSide, sh.bottom - sh.top, Access::Write,
                [&](Color* d, int px, int py, int n) { row(d, py - y, px - x, px - x + n); });
  }
};

}  // namespace lv
