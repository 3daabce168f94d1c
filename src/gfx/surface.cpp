// SPDX-License-Identifier: MIT
#include "gfx/surface.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>

#include "gfx/tiled_store.h"

namespace lv {

namespace {

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int CeilDiv(int a, int b) { return -FloorDiv(-a, b); }

}  // namespace

void TiledStoreDelete::operator()(TiledStore* t) const { delete t; }

uint64_t Surface::NextVersion() {
  // Blocks of numbers per thread: unique across threads without an atomic
  // step per change (a frame makes hundreds).
  static std::atomic<uint64_t> blocks{1};
  constexpr uint64_t kBlock = uint64_t{1} << 20;
  thread_local uint64_t next = 0, end = 0;
  if (next == end) {
    next = blocks.fetch_add(1, std::memory_order_relaxed) * kBlock;
    end = next + kBlock;
  }
  return next++;
}

Surface::Surface(const Surface& o)
    : fillColor(o.fillColor),
      background(o.background),
      width_(o.width_),
      height_(o.height_),
      storeX_(o.storeX_),
      storeY_(o.storeY_),
      storeW_(o.storeW_),
      storeH_(o.storeH_),
      pixels_(o.pixels_),
      source_(o.source_),
      tiles_(o.tiles_ ? o.tiles_->Clone().release() : nullptr) {}
Surface::Surface(Surface&& o) noexcept { *this = std::move(o); }
Surface& Surface::operator=(const Surface& o) {
  if (this != &o) {
    Surface copy(o);
    *this = std::move(copy);
  }
  return *this;
}
Surface& Surface::operator=(Surface&& o) noexcept {
  if (this == &o) return *this;
  fillColor = o.fillColor;
  background = o.background;
  width_ = o.width_;
  height_ = o.height_;
  storeX_ = o.storeX_;
  storeY_ = o.storeY_;
  storeW_ = o.storeW_;
  storeH_ = o.storeH_;
  pixels_ = std::move(o.pixels_);
  source_ = std::move(o.source_);
  tiles_ = std::move(o.tiles_);
  Changed();
  o.Changed();
  return *this;
}
Surface::~Surface() = default;

size_t Surface::StoredBytes() const {
  return pixels_.capacity() * sizeof(Color) + (tiles_ ? tiles_->Bytes() : 0);
}

long Surface::EvictedTiles() const {
  return tiles_ ? tiles_->counts.dropped + tiles_->counts.packed + tiles_->counts.spilled : 0;
}
Surface::TileCounts Surface::TileStats() const { return tiles_ ? tiles_->counts : TileCounts{}; }

void Surface::SetTiled(int coverW, int coverH, Color initial, std::shared_ptr<const RowSource> level, int levelW,
                       int levelH, size_t maxTileBytes, size_t maxPackedBytes) {
  Changed();
  auto t = std::make_unique<TiledStore>();
  t->coverW = std::max(0, coverW);
  t->coverH = std::max(0, coverH);
  t->tilesX = CeilDiv(t->coverW, kTile);
  t->tilesY = CeilDiv(t->coverH, kTile);
  t->initial = initial;
  t->level = std::move(level);
  t->levelW = levelW;
  t->levelH = levelH;
  t->maxPackedBytes = maxPackedBytes;
  // The window's tiles are never dropped while it holds them.
  t->maxSlots = std::max<size_t>(maxTileBytes / (sizeof(Color) * kTile * kTile), 2 * kWindowTiles * kWindowTiles);
  t->slotOf.assign(static_cast<size_t>(t->tilesX) * t->tilesY, TiledStore::kNever);
  source_ = nullptr;
  storeX_ = storeY_ = storeW_ = storeH_ = 0;
  pixels_.clear();
  tiles_.reset(t.release());
}

bool Surface::ClipToCover(int& x0, int& y0, int& x1, int& y1) const {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, tiles_->coverW);
  y1 = std::min(y1, tiles_->coverH);
  return x0 < x1 && y0 < y1;
}

void Surface::MarkDrawn(int x0, int y0, int x1, int y1) {
  TiledStore& t = *tiles_;
  x0 = std::max(x0, storeX_);
  y0 = std::max(y0, storeY_);
  x1 = std::min(x1, storeX_ + storeW_);
  y1 = std::min(y1, storeY_ + storeH_);
  if (x0 >= x1 || y0 >= y1) return;
  // Inside the window, so inside the cover: no negative coordinates.
  const unsigned tx0 = static_cast<unsigned>(x0) / kTile - t.wx0, tx1 = static_cast<unsigned>(x1 - 1) / kTile - t.wx0;
  const unsigned ty0 = static_cast<unsigned>(y0) / kTile - t.wy0, ty1 = static_cast<unsigned>(y1 - 1) / kTile - t.wy0;
  const uint64_t row = ((uint64_t{2} << (tx1 - tx0)) - 1) << tx0;
  for (unsigned ty = ty0; ty <= ty1; ++ty) t.dirty |= row << (ty * kWindowTiles);
  if (t.since.valid && !t.since.busy) t.Touch(x0, y0, x1, y1);
}

void Surface::RefreshFrom(int x, int y, int w, int h, const Surface& from, uint64_t key) {
  if (!tiles_ || &from == this) {
    BitBlt(*this, x, y, w, h, from, x, y, RasterOp::SrcCopy);
    return;
  }
  TiledStore& t = *tiles_;
  TiledStore::Since& s = t.since;
  int x0 = x, y0 = y, x1 = x + w, y1 = y + h;
  const bool inCover = w > 0 && h > 0 && ClipToCover(x0, y0, x1, y1);
  auto copy = [&](int a, int b, int c, int d) {
    if (a < c && b < d) BitBlt(*this, a, b, c - a, d - b, from, a, b, RasterOp::SrcCopy);
  };
  s.busy = true;
  if (inCover && s.valid && s.source == &from && s.key[0] == from.Version() && s.key[1] == key &&
      WindowHolds(x0, y0, x1, y1)) {
    // The part of the square that was not in the last one, then what was
    // drawn over the part that was.
    const int ix0 = std::max(x0, s.x0), iy0 = std::max(y0, s.y0), ix1 = std::min(x1, s.x1), iy1 = std::min(y1, s.y1);
    if (ix0 >= ix1 || iy0 >= iy1) {
      copy(x0, y0, x1, y1);
    } else {
      copy(x0, y0, x1, iy0);
      copy(x0, iy1, x1, y1);
      copy(x0, iy0, ix0, iy1);
      copy(ix1, iy0, x1, iy1);
      for (int k = 0; k < s.n; ++k) {
        const auto& r = s.drawn[static_cast<size_t>(k)];
        copy(std::max(r[0], x0), std::max(r[1], y0), std::min(r[2], x1), std::min(r[3], y1));
      }
    }
  } else {
    BitBlt(*this, x, y, w, h, from, x, y, RasterOp::SrcCopy);
  }
  s.busy = false;
  s.valid = inCover && WindowHolds(x0, y0, x1, y1);
  s.source = &from;
  s.key[0] = from.Version();
  s.key[1] = key;
  s.x0 = x0, s.y0 = y0, s.x1 = x1, s.y1 = y1;
  s.n = 0;
}

void Surface::SpansOf(int x, int y, int w, int h, Access access, SpanFn fn, void* context) {
  Changed();
  if (w <= 0 || h <= 0) return;
  int x0 = x, y0 = y, x1 = x + w, y1 = y + h;
  if (!tiles_) {
    x0 = std::max(x0, storeX_), x1 = std::min(x1, storeX_ + storeW_);
    y0 = std::max(y0, storeY_), y1 = std::min(y1, storeY_ + storeH_);
    for (int row = y0; row < y1 && x0 < x1; ++row)
      fn(context, &pixels_[static_cast<size_t>(row - storeY_) * storeW_ + (x0 - storeX_)], x0, row, x1 - x0);
    return;
  }
  if (!ClipToCover(x0, y0, x1, y1)) return;
  TiledStore& t = *tiles_;
  // A refresh of the view or a menu's background: the window follows it.
  constexpr int64_t kLarge = int64_t{128} * 128;
  if (access == Access::Overwrite && !WindowHolds(x0, y0, x1, y1) && int64_t{x1 - x0} * (y1 - y0) >= kLarge &&
      x1 - FloorDiv(x0, kTile) * kTile <= kWindowTiles * kTile && y1 - FloorDiv(y0, kTile) * kTile <= kWindowTiles * kTile)
    MoveWindow(x0, y0, x1, y1, true);
  MarkDrawn(x0, y0, x1, y1);
  // Tile by tile; whole rows of the window at once.
  for (int ty = y0 / kTile; ty <= (y1 - 1) / kTile; ++ty) {
    const int r0 = std::max(y0, ty * kTile), r1 = std::min(y1, ty * kTile + kTile);
    int px = x0;
    while (px < x1) {
      const int tx = px / kTile;
      if (t.InWindow(tx, ty)) {
        const int end = std::min(x1, storeX_ + storeW_);
        for (int row = r0; row < r1; ++row)
          fn(context, &pixels_[static_cast<size_t>(row - storeY_) * storeW_ + (px - storeX_)], px, row, end - px);
        px = end;
        continue;
      }
      const int end = std::min(x1, tx * kTile + kTile);
      const bool whole = access == Access::Overwrite && px == tx * kTile && r0 == ty * kTile &&
                         end == std::min(t.coverW, tx * kTile + kTile) && r1 == std::min(t.coverH, ty * kTile + kTile);
      TiledStore::Slot& slot = t.Writable(tx, ty, whole);
      for (int row = r0; row < r1; ++row)
        fn(context, &slot.px[static_cast<size_t>(row - ty * kTile) * kTile + (px - tx * kTile)], px, row, end - px);
      px = end;
    }
  }
}

Color* Surface::TileRect(int x, int y, int w, int h, size_t& stride) {
  if (!tiles_ || w <= 0 || h <= 0 || x < 0 || y < 0) return nullptr;
  TiledStore& t = *tiles_;
  if (x > t.coverW - w || y > t.coverH - h) return nullptr;
  const int tx = x / kTile, ty = y / kTile;
  if ((x + w - 1) / kTile != tx || (y + h - 1) / kTile != ty) return nullptr;
  Changed();
  if (t.InWindow(tx, ty)) {
    MarkDrawn(x, y, x + w, y + h);
    stride = static_cast<size_t>(storeW_);
    return &pixels_[static_cast<size_t>(y - storeY_) * storeW_ + (x - storeX_)];
  }
  TiledStore::Slot& slot = t.Writable(tx, ty, false);
  stride = kTile;
  return &slot.px[static_cast<size_t>(y - ty * kTile) * kTile + (x - tx * kTile)];
}

bool Surface::TileInWindow(int tx, int ty) const { return tiles_ && tiles_->InWindow(tx, ty); }

void Surface::RecordSprite(int tx, int ty, int ox, int oy, const std::shared_ptr<const MaskedSprite>& sprite) {
  Changed();
  tiles_->Record(tx, ty, ox, oy, sprite);
}

size_t Surface::RecordedSprites() const { return tiles_ ? tiles_->recorded : 0; }
size_t Surface::RecordBytes() const { return tiles_ ? tiles_->RecordBytes() : 0; }

int Surface::CoverWidth() const { return tiles_ ? tiles_->coverW : 0; }
int Surface::CoverHeight() const { return tiles_ ? tiles_->coverH : 0; }

void Surface::Reach(int x, int y, int w, int h, Access access) {
  if (!tiles_ || w <= 0 || h <= 0) return;
  int x0 = x, y0 = y, x1 = x + w, y1 = y + h;
  if (!ClipToCover(x0, y0, x1, y1)) return;
  if (!WindowHolds(x0, y0, x1, y1)) MoveWindow(x0, y0, x1, y1, access == Access::Overwrite);
  MarkDrawn(x0, y0, x1, y1);
}

void Surface::MoveWindow(int x0, int y0, int x1, int y1, bool overwrite) {
  TiledStore& t = *tiles_;
  // What lay in the window may now be drawn without a mark.
  if (!t.since.busy) t.since.valid = false;
  constexpr int WT = kWindowTiles;
  // The rectangle in the middle of the window, as far as the cover allows.
  auto place = [](int a, int b, int tiles) {
    const int lo = CeilDiv(b, kTile) - WT, hi = a / kTile;
    int v = std::clamp(FloorDiv((a + b) / 2 - WT * kTile / 2, kTile), std::min(lo, hi), hi);
    return std::max(std::min(v, tiles - WT), 0);
  };
  const int nx0 = place(x0, x1, t.tilesX), ny0 = place(y0, y1, t.tilesY);
  const int nx1 = std::min(nx0 + WT, t.tilesX), ny1 = std::min(ny0 + WT, t.tilesY);

  // Write back what was drawn in the old window.
  for (int ty = t.wy0; ty < t.wy1; ++ty)
    for (int tx = t.wx0; tx < t.wx1; ++tx) {
      if (!(t.dirty >> ((ty - t.wy0) * WT + (tx - t.wx0)) & 1)) continue;
      TiledStore::Slot& s = t.SlotFor(tx, ty, false);
      s.used = ++t.clock;
      const int px = tx * kTile, py = ty * kTile;
      const int n = std::min(kTile, storeX_ + storeW_ - px), rows = std::min(kTile, storeY_ + storeH_ - py);
      for (int r = 0; r < rows; ++r)
        std::copy_n(&pixels_[static_cast<size_t>(py + r - storeY_) * storeW_ + (px - storeX_)], n,
                    &s.px[static_cast<size_t>(r) * kTile]);
    }

  t.wx0 = nx0, t.wy0 = ny0, t.wx1 = nx1, t.wy1 = ny1;
  t.dirty = 0;
  storeX_ = nx0 * kTile;
  storeY_ = ny0 * kTile;
  storeW_ = std::min(nx1 * kTile, t.coverW) - storeX_;
  storeH_ = std::min(ny1 * kTile, t.coverH) - storeY_;
  pixels_.resize(static_cast<size_t>(storeW_) * storeH_);

  for (int ty = ny0; ty < ny1; ++ty)
    for (int tx = nx0; tx < nx1; ++tx) {
      const int px = tx * kTile, py = ty * kTile;
      const int n = std::min(kTile, storeX_ + storeW_ - px), rows = std::min(kTile, storeY_ + storeH_ - py);
      const uint32_t tile = t.TileIndex(tx, ty);
      if (overwrite && px >= x0 && py >= y0 && px + n <= x1 && py + rows <= y1) {
        t.DropRecord(tile);
        continue;
      }
      const uint32_t s = t.slotOf[tile];
      if (TiledStore::IsSlot(s)) t.slots[s].used = ++t.clock;
      Color* at = &pixels_[static_cast<size_t>(py - storeY_) * storeW_ + (px - storeX_)];
      t.ReadRect(px, py, py + rows, n, at, static_cast<size_t>(storeW_));
      // What was recorded for the tile is drawn now; the tile is then
      // written back like any drawn in the window.
      if (t.HasRecord(tile)) {
        t.DrawOut(tile, at, static_cast<size_t>(storeW_));
        t.dirty |= uint64_t{1} << ((ty - ny0) * WT + (tx - nx0));
      }
    }
}

void Surface::ReadTiledRow(int x, int y, int count, Color* out) const {
  // Reading a tile draws out its record: the pixels it shows stay the same.
  TiledStore& t = *tiles_;
  if (y < 0 || y >= t.coverH) {
    std::fill_n(out, count, Color{0});
    return;
  }
  const bool rowInWindow = y >= storeY_ && y < storeY_ + storeH_;
  int px = x;
  const int end = x + count;
  while (px < end) {
    int n;
    if (px < 0 || px >= t.coverW) {
      n = px < 0 ? std::min(end, 0) - px : end - px;
      std::fill_n(out, n, Color{0});
    } else if (rowInWindow && px >= storeX_ && px < storeX_ + storeW_) {
      n = std::min(end, storeX_ + storeW_) - px;
      std::copy_n(&pixels_[static_cast<size_t>(y - storeY_) * storeW_ + (px - storeX_)], n, out);
    } else {
      int stop = std::min({end, (px / kTile + 1) * kTile, t.coverW});
      if (rowInWindow && px < storeX_) stop = std::min(stop, storeX_);
      n = stop - px;
      t.ReadTileSpan(px, y, n, out);
    }
    out += n;
    px += n;
  }
}

void Surface::Resize(int width, int height, Color bg) {
  Changed();
  tiles_.reset();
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
  Changed();
  tiles_.reset();
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  background = bg;
  source_ = nullptr;
  storeX_ = storeY_ = storeW_ = storeH_ = 0;
  pixels_.clear();
  pixels_.shrink_to_fit();
}

void Surface::SetSource(std::shared_ptr<RowSource> source) {
  Changed();
  tiles_.reset();
  source_ = std::move(source);
  storeX_ = storeY_ = storeW_ = storeH_ = 0;
  pixels_.clear();
  pixels_.shrink_to_fit();
}

Color* Surface::StoredPixel(int x, int y) {
  if (x < storeX_ || y < storeY_ || x >= storeX_ + storeW_ || y >= storeY_ + storeH_) return nullptr;
  Changed();
  if (tiles_) MarkDrawn(x, y, std::min(x + kTile, storeX_ + storeW_), y + 1);
  return &pixels_[static_cast<size_t>(y - storeY_) * storeW_ + (x - storeX_)];
}
const Color* Surface::StoredPixel(int x, int y) const {
  if (x < storeX_ || y < storeY_ || x >= storeX_ + storeW_ || y >= storeY_ + storeH_) return nullptr;
  return &pixels_[static_cast<size_t>(y - storeY_) * storeW_ + (x - storeX_)];
}

Color Surface::Get(int x, int y) const {
  Color c = 0;
  ReadRow(x, y, 1, &c);
  return c;
}

void Surface::Set(int x, int y, Color c) {
  Changed();
  if (tiles_) {
    ForEachSpan(x, y, 1, 1, Access::Overwrite, [c](Color* p, int, int, int) { *p = c; });
    return;
  }
  if (Color* p = StoredPixel(x, y)) *p = c;
}

void Surface::ReadRow(int x, int y, int count, Color* out) const {
  if (count <= 0) return;
  if (tiles_) {
    ReadTiledRow(x, y, count, out);
    return;
  }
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
  // Overlapping copies within one surface must read before they write.
  if (&dst == &src) {
    Surface copy(w, h);
    for (int r = 0; r < h; ++r) src.ReadRow(sx, sy + r, w, copy.StoredPixel(0, r));
    BitBlt(dst, dx, dy, w, h, copy, 0, 0, op);
    return;
  }
  std::vector<Color> scratch;
  const bool direct = !src.HasSource() && !src.Tiled();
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

void FillBox(Surface& s, int x1, int y1, int x2, int y2, Color c) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const int64_t w = int64_t{x2} - x1 + 1, h = int64_t{y2} - y1 + 1;
  if (w > INT32_MAX || h > INT32_MAX) return;
  s.ForEachSpan(x1, y1, static_cast<int>(w), static_cast<int>(h), Surface::Access::Overwrite,
                [c](Color* row, int, int, int n) { std::fill_n(row, n, c); });
}

void DrawCircle(Surface& s, int cx, int cy, int radius, Color c) {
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
