// SPDX-License-Identifier: MIT
// The tiled view's window: moving it over the tiles (what was drawn in it
// written back, what comes into it read in with its records drawn out),
// and reading rows across the window and the tiles.
#include <algorithm>

#include "gfx/tiled_store.h"
#include "gfx/tiled_view.h"

namespace lv {

namespace {

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int CeilDiv(int a, int b) { return -FloorDiv(-a, b); }

}  // namespace

void TiledView::MoveWindow(int x0, int y0, int x1, int y1, bool overwrite) {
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
      t.Unstow(tile);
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

void TiledView::ReadTiledRow(int x, int y, int count, Color* out) const {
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

void Canvas::ViewRow(int x, int y, int count, Color* out) const {
  static_cast<const TiledView*>(this)->ReadTiledRow(x, y, count, out);
}

}  // namespace lv
