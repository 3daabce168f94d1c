// SPDX-License-Identifier: MIT
#pragma once
#include "gfx/surface.h"

namespace lv {

// The full-size view buffer (--full-view): a surface whose pixels are one
// stored window of its area, placed and moved by its owner (the whole
// level and the menus' square), a reference for the tiled view.
class FullView : public Surface {
 public:
  FullView() { layout_ = Layout::kWindow; }
  // The picture's pixels, the whole of its area stored.
  explicit FullView(const Surface& picture) : Surface(picture) { layout_ = Layout::kWindow; }

  // New drawing area that stores nothing yet.
  void SetArea(int width, int height, Color background = 0) {
    Surface::SetArea(width, height, background, Layout::kWindow);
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
};

}  // namespace lv
