// SPDX-License-Identifier: MIT
#pragma once
#include <algorithm>
#include <vector>

#include "gfx/surface.h"

namespace lv {

// A glyph as runs of set pixels: x0 <= x < x1 of row dy, relative to the pen
// on the baseline. Shared by the text renderers so that they clip alike.
struct GlyphRun {
  int dy, x0, x1;
};

// Sets the glyph's pixels to `color`, clipped to the stored part of `dst`.
inline void FillGlyphRuns(Canvas& dst, int pen, int baseline, const std::vector<GlyphRun>& runs,
                          Color color) {
  const int left = dst.StoreX(), right = dst.StoreX() + dst.StoreW();
  for (const GlyphRun& s : runs) {
    const int a = std::max(pen + s.x0, left), b = std::min(pen + s.x1, right);
    if (a >= b) continue;
    if (Color* p = dst.StoredPixel(a, baseline + s.dy)) std::fill(p, p + (b - a), color);
  }
}

}  // namespace lv
