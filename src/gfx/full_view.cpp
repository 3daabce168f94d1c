// SPDX-License-Identifier: MIT
#include "gfx/full_view.h"

#include <algorithm>
#include <vector>

namespace lv {

// Places and moves the one rectangle of pixels that the view stores, in coordinates of the drawing
// area. Both methods report a change, settle the new edges, then refill or rebuild the row-by-row
// pixel array to match.
void FullView::SetStorageWindow(int x, int y, int w, int h, Color bg) {
  Changed();
  layout_ = Layout::kWindow;
  int x0 = std::clamp(x, 0, width_), y0 = std::clamp(y, 0, height_);
  int x1 = std::clamp(x + w, 0, width_), y1 = std::clamp(y + h, 0, height_);
  background = bg;
  storeX_ = x0;
  storeY_ = y0;
  storeW_ = x1 - x0;
  storeH_ = y1 - y0;
  pixels_.assign(static_cast<size_t>(storeW_) * storeH_, bg);
}

void FullView::MoveStorageWindow(int x, int y, int w, int h, bool beyondArea, bool discard) {
  Changed();
  layout_ = Layout::kWindow;
  int x0 = x, y0 = y, x1 = x + std::max(0, w), y1 = y + std::max(0, h);
  if (!beyondArea) {
    x0 = std::clamp(x0, 0, width_);
    y0 = std::clamp(y0, 0, height_);
    x1 = std::clamp(x1, 0, width_);
    y1 = std::clamp(y1, 0, height_);
  }
  if (x0 == storeX_ && y0 == storeY_ && x1 - x0 == storeW_ && y1 - y0 == storeH_) return;
  const int nw = x1 - x0, nh = y1 - y0;
  const size_t n = static_cast<size_t>(nw) * nh;
  if (discard) {
    // An equal pixel count keeps the old array even if the shape differs, as the caller overwrites
    // it all.
    if (pixels_.size() != n) pixels_.assign(n, background);
  } else {
    std::vector<Color> moved(n, background);
    int ax = std::max(x0, storeX_), bx = std::min(x1, storeX_ + storeW_);
    int ay = std::max(y0, storeY_), by = std::min(y1, storeY_ + storeH_);
    // Without the ax < bx test, rectangles that share rows but no columns would copy a negative
    // length.
    for (int yy = ay; yy < by && ax < bx; ++yy) {
      const Color* from = &pixels_[static_cast<size_t>(yy - storeY_) * storeW_ + (ax - storeX_)];
      std::copy(from, from + (bx - ax), &moved[static_cast<size_t>(yy - y0) * nw + (ax - x0)]);
    }
    pixels_.swap(moved);
  }
  // Updated last, because the copy above still needs the old origin and width to find its source
  // pixels.
  storeX_ = x0;
  storeY_ = y0;
  storeW_ = nw;
  storeH_ = nh;
}

}  // namespace lv
