#include "platform/surface.h"

#include <algorithm>

namespace lv {

void Surface::Resize(int width, int height, Color bg) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  background = bg;
  generator_ = nullptr;
  storeX_ = 0;
  storeY_ = 0;
  storeW_ = width_;
  storeH_ = height_;
  pixels_.assign(static_cast<size_t>(storeW_) * storeH_, bg);
}

void Surface::SetStorageWindow(int x, int y, int w, int h, Color bg) {
  int x0 = std::clamp(x, 0, width_), y0 = std::clamp(y, 0, height_);
  int x1 = std::clamp(x + w, 0, width_), y1 = std::clamp(y + h, 0, height_);
  generator_ = nullptr;
  background = bg;
  storeX_ = x0;
  storeY_ = y0;
  storeW_ = x1 - x0;
  storeH_ = y1 - y0;
  pixels_.assign(static_cast<size_t>(storeW_) * storeH_, bg);
}

void Surface::SetGenerator(RowGenerator generator) {
  generator_ = std::move(generator);
  storeX_ = storeY_ = storeW_ = storeH_ = 0;
  pixels_.clear();
  pixels_.shrink_to_fit();
}

Color* Surface::StoredPixel(int x, int y) {
  if (x < storeX_ || y < storeY_ || x >= storeX_ + storeW_ || y >= storeY_ + storeH_) return nullptr;
  return &pixels_[static_cast<size_t>(y - storeY_) * storeW_ + (x - storeX_)];
}
const Color* Surface::StoredPixel(int x, int y) const {
  return const_cast<Surface*>(this)->StoredPixel(x, y);
}

Color Surface::Get(int x, int y) const {
  Color c = 0;
  ReadRow(x, y, 1, &c);
  return c;
}

void Surface::Set(int x, int y, Color c) {
  if (Color* p = StoredPixel(x, y)) *p = c;
}

void Surface::ReadRow(int x, int y, int count, Color* out) const {
  std::fill(out, out + count, Color{0});
  if (y < 0 || y >= height_) return;
  int a = std::max(x, 0), b = std::min(x + count, width_);
  if (a >= b) return;
  if (generator_) {
    generator_(a, y, b - a, out + (a - x));
    return;
  }
  if (y < storeY_ || y >= storeY_ + storeH_) return;
  a = std::max(a, storeX_);
  b = std::min(b, storeX_ + storeW_);
  if (a >= b) return;
  const Color* src = &pixels_[static_cast<size_t>(y - storeY_) * storeW_ + (a - storeX_)];
  std::copy(src, src + (b - a), out + (a - x));
}

void BitBlt(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy, RasterOp op) {
  if (w <= 0 || h <= 0) return;
  // Clip the destination to what it stores (which lies inside its area).
  int x0 = std::max(dx, dst.StoreX()), x1 = std::min(dx + w, dst.StoreX() + dst.StoreW());
  int y0 = std::max(dy, dst.StoreY()), y1 = std::min(dy + h, dst.StoreY() + dst.StoreH());
  if (x0 >= x1 || y0 >= y1) return;
  int n = x1 - x0;
  std::vector<Color> row(static_cast<size_t>(n));
  // Overlapping copies within one surface must read before they write.
  bool same = &dst == &src;
  std::vector<std::vector<Color>> rows;
  if (same) {
    rows.resize(static_cast<size_t>(y1 - y0));
    for (int y = y0; y < y1; ++y) {
      rows[y - y0].resize(n);
      src.ReadRow(sx + (x0 - dx), sy + (y - dy), n, rows[y - y0].data());
    }
  }
  for (int y = y0; y < y1; ++y) {
    Color* s = row.data();
    if (same)
      s = rows[y - y0].data();
    else
      src.ReadRow(sx + (x0 - dx), sy + (y - dy), n, s);
    Color* d = dst.StoredPixel(x0, y);
    switch (op) {
      case RasterOp::SrcCopy:
        std::copy(s, s + n, d);
        break;
      case RasterOp::SrcAnd:
        for (int i = 0; i < n; ++i) d[i] &= s[i];
        break;
      case RasterOp::SrcInvert:
        for (int i = 0; i < n; ++i) d[i] ^= s[i];
        break;
    }
  }
}

void FillBox(Surface& s, int x1, int y1, int x2, int y2, Color c) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) s.Set(x, y, c);
}

void DrawCircle(Surface& s, int cx, int cy, int radius, Color c) {
  int r2 = radius * radius;
  int inner = (radius - 1) * (radius - 1);
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      int d = dx * dx + dy * dy;
      if (d > r2) continue;
      // The rim is the ring a pen of one pixel draws; inside it the fill.
      s.Set(cx + dx, cy + dy, d > inner ? c : s.fillColor);
    }
}

}  // namespace lv
