// SPDX-License-Identifier: MIT
// The block transfers and shapes, on any surface of the drawing layer.
#include <algorithm>
#include <climits>
#include <vector>

#include "gfx/surface.h"

namespace lv {

void BitBlt(Canvas& dst, int dx, int dy, int w, int h, const Canvas& src, int sx, int sy, RasterOp op) {
  if (w <= 0 || h <= 0) return;
  // Overlapping copies within one surface must read before they write.
  if (&dst == &src) {
    Surface copy(w, h);
    for (int r = 0; r < h; ++r) src.ReadRow(sx, sy + r, w, copy.StoredPixel(0, r));
    BitBlt(dst, dx, dy, w, h, copy, 0, 0, op);
    return;
  }
  // Both rectangles stored whole, the usual copy of the view square to the
  // client: row by row, with no span calls.
  if (op == RasterOp::SrcCopy)
    if (const Color* s = src.ReadableRect(sx, sy, w, h))
      if (Color* d = dst.StoredRect(dx, dy, w, h)) {
        const size_t from = static_cast<size_t>(src.StoreW()), to = static_cast<size_t>(dst.StoreW());
        for (int r = 0; r < h; ++r, s += from, d += to) std::copy_n(s, w, d);
        return;
      }
  std::vector<Color> scratch;
  const bool direct = src.ReadsStored();
  dst.ForEachSpan(dx, dy, w, h, op == RasterOp::SrcCopy ? Surface::Access::Overwrite : Surface::Access::Write,
                  [&](Color* d, int x, int y, int n) {
                    const int rx = sx + (x - dx), ry = sy + (y - dy);
                    if (op == RasterOp::SrcCopy) {
                      src.ReadRow(rx, ry, n, d);
                      return;
                    }
                    // Read straight from the source's storage when the whole span is there.
                    const Color* s = direct ? src.StoredPixel(rx, ry) : nullptr;
                    if (!s || !src.StoredPixel(rx + n - 1, ry)) {
                      scratch.resize(static_cast<size_t>(n));
                      src.ReadRow(rx, ry, n, scratch.data());
                      s = scratch.data();
                    }
                    if (op == RasterOp::SrcAnd)
                      for (int i = 0; i < n; ++i) d[i] &= s[i];
                    else
                      for (int i = 0; i < n; ++i) d[i] ^= s[i];
                  });
}

void FillBox(Canvas& s, int x1, int y1, int x2, int y2, Color c) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const int64_t w = int64_t{x2} - x1 + 1, h = int64_t{y2} - y1 + 1;
  if (w > INT32_MAX || h > INT32_MAX) return;
  s.ForEachSpan(x1, y1, static_cast<int>(w), static_cast<int>(h), Surface::Access::Overwrite,
                [c](Color* row, int, int, int n) { std::fill_n(row, n, c); });
}

void DrawCircle(Canvas& s, int cx, int cy, int radius, Color c) {
  const int r2 = radius * radius;
  const int inner = (radius - 1) * (radius - 1);
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      const int d = dx * dx + dy * dy;
      if (d > r2) continue;
      // The rim is the ring a pen of one pixel draws; inside it the fill.
      s.Set(cx + dx, cy + dy, d > inner ? c : s.fillColor);
    }
}

}  // namespace lv
