// SPDX-License-Identifier: MIT
#include "gfx/tiled_view.h"

#include <algorithm>
#include <memory>

#include "gfx/tiled_store.h"

namespace lv {

namespace {

// Puts the view's public calls on top of its tile store. Drawing is clipped to the cover, then
// goes to the contiguous window where a tile lies in it, or else to that tile's own slot or its
// record of sprites. Window writes pass through MarkDrawn, which sets the dirty bits for
// write-back and logs the rectangles that RefreshFrom later restores. SetTiled creates the store
// and SetArea drops it, so public calls ask Tiled() before they touch it.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
// Needs b > 0. CeilDiv(65, 64) is -FloorDiv(-65, 64), which is -(-2) = 2.
int CeilDiv(int a, int b) { return -FloorDiv(-a, b); }

}  // namespace

// Defined where TiledStore is complete, so the header can own one with only a forward declaration.
void TiledStoreDelete::operator()(TiledStore* t) const { delete t; }

TiledView::TiledView(const TiledView& o)
    : Canvas(o, Derived{}), tiles_(o.tiles_ ? o.tiles_->Clone().release() : nullptr) {}
TiledView::TiledView(TiledView&& o) noexcept : Canvas(std::move(o), Derived{}), tiles_(std::move(o.tiles_)) {}
TiledView& TiledView::operator=(const TiledView& o) {
  // The copy is finished before this view changes, so a failed allocation leaves the target as it
  // was.
  if (this != &o) *this = TiledView(o);
  return *this;
}
TiledView& TiledView::operator=(TiledView&& o) noexcept {
  if (this == &o) return *this;
  MoveFrom(o);
  tiles_ = std::move(o.tiles_);
  return *this;
}
TiledView::~TiledView() = default;

// The layout's parts of the shared calls: a surface of the tiled layout is
// always a TiledView with its store.
void Canvas::ViewDrawn(int x0, int y0, int x1, int y1) { static_cast<TiledView*>(this)->MarkDrawn(x0, y0, x1, y1); }
void Canvas::ViewSpans(int x, int y, int w, int h, Access access, SpanFn fn, void* context) {
  static_cast<TiledView*>(this)->Spans(x, y, w, h, access, fn, context);
}
size_t Canvas::ViewBytes() const { return static_cast<const TiledView*>(this)->tiles_->Bytes(); }

// Records that left memory as records have counters of their own and are not in this sum.
long TiledView::EvictedTiles() const {
  return Tiled() ? tiles_->counts.dropped + tiles_->counts.packed + tiles_->counts.spilled : 0;
}
TiledView::TileCounts TiledView::TileStats() const { return Tiled() ? tiles_->counts : TileCounts{}; }

void TiledView::SetArea(int width, int height, Color bg) {
  // The store and the tiled layout end together; otherwise Tiled() would lead to a null store.
  tiles_.reset();
  Canvas::SetArea(width, height, bg, Layout::kWindow);
}

// The new store is filled in before the layout switches to it. However small maxTileBytes is, 2 *
// 6 * 6 = 72 slots are allowed: the window covers 36 tiles at most, so SlotFor always finds a
// victim outside it.
void TiledView::SetTiled(int coverW, int coverH, Color initial, std::shared_ptr<const RowSource> level, int levelW,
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
  // No tile has a slot yet, so each reads as `initial` and takes no pixel memory.
  t->slotOf.assign(static_cast<size_t>(t->tilesX) * t->tilesY, TiledStore::kNever);
  layout_ = Layout::kTiled;
  // An empty window, matching the new store's zero tile bounds: no tile lies in it until it is
  // moved.
  storeX_ = storeY_ = storeW_ = storeH_ = 0;
  pixels_.clear();
  tiles_.reset(t.release());
}

// Clips in place, and the arguments stay changed even when the result is false.
bool TiledView::ClipToCover(int& x0, int& y0, int& x1, int& y1) const {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, tiles_->coverW);
  y1 = std::min(y1, tiles_->coverH);
  return x0 < x1 && y0 < y1;
}

// Only the part inside the window is marked: tiles outside it are drawn in their own slots and
// need no write-back.
void TiledView::MarkDrawn(int x0, int y0, int x1, int y1) {
  TiledStore& t = *tiles_;
  x0 = std::max(x0, storeX_);
  y0 = std::max(y0, storeY_);
  x1 = std::min(x1, storeX_ + storeW_);
  y1 = std::min(y1, storeY_ + storeH_);
  if (x0 >= x1 || y0 >= y1) return;
  // Inside the window, so inside the cover: no negative coordinates.
  const unsigned tx0 = static_cast<unsigned>(x0) / kTile - t.wx0, tx1 = static_cast<unsigned>(x1 - 1) / kTile - t.wx0;
  const unsigned ty0 = static_cast<unsigned>(y0) / kTile - t.wy0, ty1 = static_cast<unsigned>(y1 - 1) / kTile - t.wy0;
  // One bit per tile column: columns 1 to 3 give ((2 << 2) - 1) << 1 = 14, binary 001110. Each
  // tile row then shifts this by 6 bits.
  const uint64_t row = ((uint64_t{2} << (tx1 - tx0)) - 1) << tx0;
  for (unsigned ty = ty0; ty <= ty1; ++ty) t.dirty |= row << (ty * kWindowTiles);
  // Skipped while RefreshFrom copies, as marks from its own copies would lengthen the list it is
  // walking.
  if (t.since.valid && !t.since.busy) t.Touch(x0, y0, x1, y1);
}

void TiledView::RefreshFrom(int x, int y, int w, int h, const Canvas& from, uint64_t key) {
  if (!Tiled() || &from == this) {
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
  // Any mismatch means a full copy, as does a log that overflowed, since Touch then clears
  // `valid`.
  if (inCover && s.valid && s.source == &from && s.key[0] == from.Version() && s.key[1] == key &&
      WindowHolds(x0, y0, x1, y1)) {
    // The part of the square that was not in the last one, then what was
    // drawn over the part that was.
    const int ix0 = std::max(x0, s.x0), iy0 = std::max(y0, s.y0), ix1 = std::min(x1, s.x1), iy1 = std::min(y1, s.y1);
    if (ix0 >= ix1 || iy0 >= iy1) {
      copy(x0, y0, x1, y1);
    } else {
      // Strips above, below, left and right of the overlap; empty ones are skipped. From [0, 100)
      // to [10, 110) both ways, only the bottom (100 x 10) and right (10 x 90) strips are copied,
      // 1900 pixels instead of 10000.
      copy(x0, y0, x1, iy0);
      copy(x0, iy1, x1, y1);
      copy(x0, iy0, ix0, iy1);
      copy(ix1, iy0, x1, iy1);
      // Touch logs only what falls inside the old square; the strips restore the rest whatever was
      // drawn there.
      for (int k = 0; k < s.n; ++k) {
        const auto& r = s.drawn[static_cast<size_t>(k)];
        copy(std::max(r[0], x0), std::max(r[1], y0), std::min(r[2], x1), std::min(r[3], y1));
      }
    }
  } else {
    BitBlt(*this, x, y, w, h, from, x, y, RasterOp::SrcCopy);
  }
  s.busy = false;
  // A square partly outside the window can't be tracked, because MarkDrawn doesn't log drawing
  // there.
  s.valid = inCover && WindowHolds(x0, y0, x1, y1);
  s.source = &from;
  s.key[0] = from.Version();
  s.key[1] = key;
  s.x0 = x0, s.y0 = y0, s.x1 = x1, s.y1 = y1;
  s.n = 0;
}

void TiledView::Spans(int x, int y, int w, int h, Access access, void (*fn)(void*, Color*, int, int, int),
                      void* context) {
  Changed();
  if (w <= 0 || h <= 0) return;
  int x0 = x, y0 = y, x1 = x + w, y1 = y + h;
  if (!ClipToCover(x0, y0, x1, y1)) return;
  TiledStore& t = *tiles_;
  // A refresh of the view or a menu's background: the window follows it.
  constexpr int64_t kLarge = int64_t{128} * 128;
  // The fit is measured from the tile edge: a rectangle starting 10 pixels into a tile may be at
  // most 6 * kTile - 10 wide.
  if (access == Access::Overwrite && !WindowHolds(x0, y0, x1, y1) && int64_t{x1 - x0} * (y1 - y0) >= kLarge &&
      x1 - FloorDiv(x0, kTile) * kTile <= kWindowTiles * kTile && y1 - FloorDiv(y0, kTile) * kTile <= kWindowTiles * kTile)
    MoveWindow(x0, y0, x1, y1, true);
  // Marked after the move, since the dirty bits count from the window's origin.
  MarkDrawn(x0, y0, x1, y1);
  // Tile by tile; whole rows of the window at once.
  for (int ty = y0 / kTile; ty <= (y1 - 1) / kTile; ++ty) {
    const int r0 = std::max(y0, ty * kTile), r1 = std::min(y1, ty * kTile + kTile);
    int px = x0;
    while (px < x1) {
      const int tx = px / kTile;
      if (t.InWindow(tx, ty)) {
        const int end = std::min(x1, storeX_ + storeW_);
        for (int row = r0; row < r1; ++row) fn(context, WindowPixel(px, row), px, row, end - px);
        px = end;
        continue;
      }
      const int end = std::min(x1, tx * kTile + kTile);
      // A tile cut by the cover's edge counts as whole once its covered part is overwritten. Only
      // then may its old pixels and record be discarded unread.
      const bool whole = access == Access::Overwrite && px == tx * kTile && r0 == ty * kTile &&
                         end == std::min(t.coverW, tx * kTile + kTile) && r1 == std::min(t.coverH, ty * kTile + kTile);
      // Valid for this tile only: the next Writable may grow the slot list or evict this slot.
      TiledStore::Slot& slot = t.Writable(tx, ty, whole);
      for (int row = r0; row < r1; ++row)
        fn(context, &slot.px[static_cast<size_t>(row - ty * kTile) * kTile + (px - tx * kTile)], px, row, end - px);
      px = end;
    }
  }
}

Color* TiledView::TileRect(int x, int y, int w, int h, size_t& stride) {
  if (!Tiled() || w <= 0 || h <= 0 || x < 0 || y < 0) return nullptr;
  TiledStore& t = *tiles_;
  // Subtracting from the cover avoids overflow in x + w, which is then in range below.
  if (x > t.coverW - w || y > t.coverH - h) return nullptr;
  const int tx = x / kTile, ty = y / kTile;
  if ((x + w - 1) / kTile != tx || (y + h - 1) / kTile != ty) return nullptr;
  Changed();
  if (t.InWindow(tx, ty)) {
    MarkDrawn(x, y, x + w, y + h);
    stride = static_cast<size_t>(storeW_);
    return WindowPixel(x, y);
  }
  // Not whole, as the caller may draw only some pixels: the old contents and any recorded sprites
  // must be in the slot first.
  TiledStore::Slot& slot = t.Writable(tx, ty, false);
  stride = kTile;
  return &slot.px[static_cast<size_t>(y - ty * kTile) * kTile + (x - tx * kTile)];
}

bool TiledView::TileInWindow(int tx, int ty) const { return Tiled() && tiles_->InWindow(tx, ty); }

// The corner may be negative: DrawSprite passes x - tx * T, so a sprite beginning 5 pixels left of
// the tile has ox = -5.
void TiledView::RecordSprite(int tx, int ty, int ox, int oy, const std::shared_ptr<const MaskedSprite>& sprite) {
  if (!Tiled()) return;
  Changed();
  tiles_->Record(tx, ty, ox, oy, sprite);
}

size_t TiledView::RecordedSprites() const { return Tiled() ? tiles_->recorded : 0; }
size_t TiledView::RecordBytes() const { return Tiled() ? tiles_->RecordBytes() : 0; }

int TiledView::CoverWidth() const { return Tiled() ? tiles_->coverW : 0; }
int TiledView::CoverHeight() const { return Tiled() ? tiles_->coverH : 0; }

void TiledView::Reach(int x, int y, int w, int h, Access access) {
  if (!Tiled() || w <= 0 || h <= 0) return;
  int x0 = x, y0 = y, x1 = x + w, y1 = y + h;
  if (!ClipToCover(x0, y0, x1, y1)) return;
  // The window must move before the marking, which ignores whatever lies outside it.
  if (!WindowHolds(x0, y0, x1, y1)) MoveWindow(x0, y0, x1, y1, access == Access::Overwrite);
  MarkDrawn(x0, y0, x1, y1);
}

}  // namespace lv
