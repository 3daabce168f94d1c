// SPDX-License-Identifier: MIT
#include "gfx/surface.h"

#include <algorithm>

#include "gfx/row_surface.h"

namespace lv {

// Keeps one stored rectangle of pixels for a canvas and sizes, copies, reads and writes it. Pixel
// (x, y) lies at (y - storeY_) * storeW_ + (x - storeX_) in pixels_, so the access paths clip or
// test against the rectangle before they index. Calls that may change pixels take a new version,
// which makes results computed under the old one stale. The tiled layout branches off to the View
// calls, and a row surface reads from its source when it has one.
void Canvas::CopyShape(const Canvas& o) {
  fillColor = o.fillColor;
  background = o.background;
  layout_ = o.layout_;
  width_ = o.width_;
  height_ = o.height_;
  storeX_ = o.storeX_;
  storeY_ = o.storeY_;
  storeW_ = o.storeW_;
  storeH_ = o.storeH_;
}

void Canvas::CopyFrom(const Canvas& o) {
  if (this == &o) return;
  CopyShape(o);
  pixels_ = o.pixels_;
  Changed();
}

void Canvas::MoveFrom(Canvas& o) noexcept {
  if (this == &o) return;
  CopyShape(o);
  pixels_ = std::move(o.pixels_);
  // Both sides need new numbers: the source has lost its pixels, and no two surfaces may share a
  // version.
  Changed();
  o.Changed();
}

size_t Canvas::StoredBytes() const {
  return pixels_.capacity() * sizeof(Color) + (layout_ == Layout::kTiled ? ViewBytes() : 0);
}

void Canvas::SetWhole(int width, int height, Color bg) {
  Changed();
  layout_ = Layout::kPlain;
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  background = bg;
  storeX_ = 0;
  storeY_ = 0;
  storeW_ = width_;
  storeH_ = height_;
  pixels_.assign(static_cast<size_t>(storeW_) * storeH_, bg);
}

void Canvas::SetArea(int width, int height, Color bg, Layout layout) {
  Changed();
  layout_ = layout;
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  background = bg;
  storeX_ = storeY_ = storeW_ = storeH_ = 0;
  pixels_.clear();
  // clear() alone keeps the capacity, which StoredBytes counts.
  pixels_.shrink_to_fit();
}

void Canvas::SpansOf(int x, int y, int w, int h, Access access, SpanFn fn, void* context) {
  if (layout_ == Layout::kTiled) {
    ViewSpans(x, y, w, h, access, fn, context);
    return;
  }
  Changed();
  if (w <= 0 || h <= 0) return;
  // A window from column 10 to 30 asked for x = 5, w = 10 gives x0 = 10, x1 = 15: one span of 5
  // pixels per row. A rectangle beside the window leaves x0 >= x1, and the loop makes no call.
  const int x0 = std::max(x, storeX_), x1 = std::min(x + w, storeX_ + storeW_);
  const int y0 = std::max(y, storeY_), y1 = std::min(y + h, storeY_ + storeH_);
  for (int row = y0; row < y1 && x0 < x1; ++row) fn(context, WindowPixel(x0, row), x0, row, x1 - x0);
}

Color* Canvas::StoredPixel(int x, int y) {
  if (x < storeX_ || y < storeY_ || x >= storeX_ + storeW_ || y >= storeY_ + storeH_) return nullptr;
  Changed();
  // The next tile to the right may be written through it too.
  if (layout_ == Layout::kTiled) ViewDrawn(x, y, x + kViewTile, y + 1);
  return WindowPixel(x, y);
}
const Color* Canvas::StoredPixel(int x, int y) const {
  if (x < storeX_ || y < storeY_ || x >= storeX_ + storeW_ || y >= storeY_ + storeH_) return nullptr;
  return &pixels_[static_cast<size_t>(y - storeY_) * storeW_ + (x - storeX_)];
}

Color Canvas::Get(int x, int y) const {
  Color c = 0;
  ReadRow(x, y, 1, &c);
  return c;
}

void Canvas::Set(int x, int y, Color c) {
  Changed();
  if (layout_ == Layout::kTiled) {
    // The pixel may lie in a tile outside the window, where StoredPixel gives nullptr, so the
    // write goes through the spans.
    ForEachSpan(x, y, 1, 1, Access::Overwrite, [c](Color* p, int, int, int) { *p = c; });
    return;
  }
  if (Color* p = StoredPixel(x, y)) *p = c;
}

void Canvas::ReadRow(int x, int y, int count, Color* out) const {
  if (count <= 0) return;
  if (layout_ == Layout::kTiled) {
    ViewRow(x, y, count, out);
    return;
  }
  // The readable span of this row: the drawing area for a row surface with
  // a source, the stored rectangle otherwise.
  const RowSource* source = layout_ == Layout::kRows ? static_cast<const RowSurface*>(this)->source_.get() : nullptr;
  // An empty span (a == b) stands for a row with nothing to read, and all of `out` then turns
  // black.
  int a = x, b = x;
  if (source) {
    if (y >= 0 && y < height_) {
      a = std::max(x, 0);
      b = std::min(x + count, width_);
    }
  } else if (y >= storeY_ && y < storeY_ + storeH_) {
    a = std::max(x, storeX_);
    b = std::min(x + count, storeX_ + storeW_);
  }
  if (a >= b) {
    std::fill(out, out + count, Color{0});
    return;
  }
  // With a source 5 wide, x = -3 and count = 10 give a = 0, b = 5: three black pixels, five read,
  // two black.
  std::fill(out, out + (a - x), Color{0});
  std::fill(out + (b - x), out + count, Color{0});
  if (source) {
    source->Row(a, y, b - a, out + (a - x));
    return;
  }
  const Color* src = &pixels_[static_cast<size_t>(y - storeY_) * storeW_ + (a - storeX_)];
  std::copy(src, src + (b - a), out + (a - x));
}

}  // namespace lv
