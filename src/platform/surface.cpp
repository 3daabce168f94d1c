#include "platform/surface.h"

#include <algorithm>

namespace lv {

namespace {

class FunctionSource : public RowSource {
 public:
  explicit FunctionSource(Surface::RowGenerator g) : g_(std::move(g)) {}
  void Row(int x, int y, int count, Color* out) const override { g_(x, y, count, out); }

 private:
  Surface::RowGenerator g_;
};

}  // namespace

void Surface::Resize(int width, int height, Color bg) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  background = bg;
  source_ = nullptr;
  storeX_ = 0;
  storeY_ = 0;
  storeW_ = width_;
  storeH_ = height_;
  pixels_.assign(static_cast<size_t>(storeW_) * storeH_, bg);
}

void Surface::SetArea(int width, int height, Color bg) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  background = bg;
  source_ = nullptr;
  storeX_ = storeY_ = storeW_ = storeH_ = 0;
  pixels_.clear();
  pixels_.shrink_to_fit();
}

void Surface::SetStorageWindow(int x, int y, int w, int h, Color bg) {
  int x0 = std::clamp(x, 0, width_), y0 = std::clamp(y, 0, height_);
  int x1 = std::clamp(x + w, 0, width_), y1 = std::clamp(y + h, 0, height_);
  source_ = nullptr;
  background = bg;
  storeX_ = x0;
  storeY_ = y0;
  storeW_ = x1 - x0;
  storeH_ = y1 - y0;
  pixels_.assign(static_cast<size_t>(storeW_) * storeH_, bg);
}

void Surface::MoveStorageWindow(int x, int y, int w, int h, bool beyondArea, bool discard) {
  int x0 = x, y0 = y, x1 = x + std::max(0, w), y1 = y + std::max(0, h);
  if (!beyondArea) {
    x0 = std::clamp(x0, 0, width_);
    y0 = std::clamp(y0, 0, height_);
    x1 = std::clamp(x1, 0, width_);
    y1 = std::clamp(y1, 0, height_);
  }
  source_ = nullptr;
  if (x0 == storeX_ && y0 == storeY_ && x1 - x0 == storeW_ && y1 - y0 == storeH_) return;
  const int nw = x1 - x0, nh = y1 - y0;
  const size_t n = static_cast<size_t>(nw) * nh;
  if (discard) {
    if (pixels_.size() != n) pixels_.assign(n, background);
  } else {
    std::vector<Color> moved(n, background);
    int ax = std::max(x0, storeX_), bx = std::min(x1, storeX_ + storeW_);
    int ay = std::max(y0, storeY_), by = std::min(y1, storeY_ + storeH_);
    for (int yy = ay; yy < by && ax < bx; ++yy) {
      const Color* from = &pixels_[static_cast<size_t>(yy - storeY_) * storeW_ + (ax - storeX_)];
      std::copy(from, from + (bx - ax), &moved[static_cast<size_t>(yy - y0) * nw + (ax - x0)]);
    }
    pixels_.swap(moved);
  }
  storeX_ = x0;
  storeY_ = y0;
  storeW_ = nw;
  storeH_ = nh;
}

void Surface::SetGenerator(RowGenerator generator) {
  SetSource(generator ? std::make_shared<FunctionSource>(std::move(generator)) : nullptr);
}

void Surface::SetSource(std::shared_ptr<RowSource> source) {
  source_ = std::move(source);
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
  if (count <= 0) return;
  // The readable span of this row: the drawing area for a composed surface,
  // the stored rectangle otherwise.
  int a = x, b = x;
  if (source_) {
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
  std::fill(out, out + (a - x), Color{0});
  std::fill(out + (b - x), out + count, Color{0});
  if (source_) {
    source_->Row(a, y, b - a, out + (a - x));
    return;
  }
  const Color* src = &pixels_[static_cast<size_t>(y - storeY_) * storeW_ + (a - storeX_)];
  std::copy(src, src + (b - a), out + (a - x));
}

void BitBlt(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy, RasterOp op) {
  if (w <= 0 || h <= 0) return;
  // Clip the destination to what it stores.
  int x0 = std::max(dx, dst.StoreX()), x1 = std::min(dx + w, dst.StoreX() + dst.StoreW());
  int y0 = std::max(dy, dst.StoreY()), y1 = std::min(dy + h, dst.StoreY() + dst.StoreH());
  if (x0 >= x1 || y0 >= y1) return;
  const int n = x1 - x0;
  const int rx = sx + (x0 - dx);
  // Overlapping copies within one surface must read before they write.
  if (&dst == &src) {
    std::vector<Color> rows(static_cast<size_t>(n) * (y1 - y0));
    for (int y = y0; y < y1; ++y) src.ReadRow(rx, sy + (y - dy), n, &rows[static_cast<size_t>(y - y0) * n]);
    for (int y = y0; y < y1; ++y) {
      const Color* s = &rows[static_cast<size_t>(y - y0) * n];
      Color* d = dst.StoredPixel(x0, y);
      for (int i = 0; i < n; ++i) {
        switch (op) {
          case RasterOp::SrcCopy: d[i] = s[i]; break;
          case RasterOp::SrcAnd: d[i] &= s[i]; break;
          case RasterOp::SrcInvert: d[i] ^= s[i]; break;
        }
      }
    }
    return;
  }
  std::vector<Color> scratch;
  for (int y = y0; y < y1; ++y) {
    Color* d = dst.StoredPixel(x0, y);
    const int ry = sy + (y - dy);
    if (op == RasterOp::SrcCopy) {
      src.ReadRow(rx, ry, n, d);
      continue;
    }
    // Read straight from the source's storage when the whole span is there.
    const Color* s = src.HasGenerator() ? nullptr : src.StoredPixel(rx, ry);
    if (!s || !src.StoredPixel(rx + n - 1, ry)) {
      scratch.resize(static_cast<size_t>(n));
      src.ReadRow(rx, ry, n, scratch.data());
      s = scratch.data();
    }
    if (op == RasterOp::SrcAnd)
      for (int i = 0; i < n; ++i) d[i] &= s[i];
    else
      for (int i = 0; i < n; ++i) d[i] ^= s[i];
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
