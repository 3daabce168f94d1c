// SPDX-License-Identifier: MIT
#include "gfx/level_image.h"

#include <algorithm>

#include "base/failure.h"

namespace lv {

// Holds a level picture as a grid of slot numbers, with one pixel copy per distinct sheet square,
// and composes rows from the two. Drawing a tile gets its slot from SlotFor and stores it in the
// cell; Row later follows cell to slot to pixels. The grid rounds up, so a width of 33 gives two
// columns.
LevelImage::LevelImage(int width, int height, Color background)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      cols_((width_ + kCell - 1) / kCell),
      rows_((height_ + kCell - 1) / kCell),
      background_(background),
      cells_(static_cast<size_t>(cols_) * rows_, kNone) {}

size_t LevelImage::Bytes() const {
  return cells_.capacity() * sizeof(uint16_t) + slots_.capacity() * sizeof(Tile) +
         slotOf_.size() * (sizeof(int64_t) + sizeof(uint16_t) + 2 * sizeof(void*));
}

uint16_t LevelImage::SlotFor(const Surface& sheet, int sx, int sy) {
  // A square wholly off the sheet is black, whatever its position: one slot
  // serves them all, so the slots stay bounded by the sheet's size.
  const bool off = sx + kCell <= 0 || sy + kCell <= 0 || sx >= sheet.Width() || sy >= sheet.Height();
  if (off && blackSlot_ >= 0) return static_cast<uint16_t>(blackSlot_);
  const bool cell = !off && sy == 0 && sx >= 0 && sx % kCell == 0;
  const size_t at = cell ? static_cast<size_t>(sx / kCell) : 0;
  // The unsigned cast keeps a negative sy from spreading its sign into the half that holds sx.
  const int64_t key = (static_cast<int64_t>(sx) << 32) ^ static_cast<uint32_t>(sy);
  if (!off) {
    auto it = slotOf_.find(key);
    if (it != slotOf_.end()) {
      // The second request for a sheet cell records it here, so from the third on PutTile skips
      // this function.
      if (cell) {
        if (at >= cellSlot_.size()) cellSlot_.resize(at + 1, kNone);
        cellSlot_[at] = it->second;
      }
      return it->second;
    }
  }
  // 0xFFFF means an undrawn cell, so the last usable slot is 65534.
  if (slots_.size() >= kNone) Fail("too many distinct tiles in one level image");
  Tile& t = slots_.emplace_back();
  for (int r = 0; r < kCell; ++r) sheet.ReadRow(sx, sy + r, kCell, &t[static_cast<size_t>(r) * kCell]);
  const auto slot = static_cast<uint16_t>(slots_.size() - 1);
  if (off)
    blackSlot_ = slot;
  else
    slotOf_.emplace(key, slot);
  return slot;
}

void LevelImage::Row(int x, int y, int count, Color* out) const {
  const int row = y / kCell, ty = y % kCell;
  const uint16_t* cells = &cells_[static_cast<size_t>(row) * cols_];
  int px = x;
  const int end = x + count;
  // Each pass stops at a cell edge: x 30 with count 40 gives pieces of 2, 32 and 6 pixels.
  while (px < end) {
    const int col = px / kCell, tx = px % kCell;
    const int n = std::min(kCell - tx, end - px);
    const uint16_t slot = cells[col];
    if (slot == kNone)
      std::fill(out, out + n, background_);
    else
      std::copy_n(&slots_[slot][static_cast<size_t>(ty) * kCell + tx], n, out);
    out += n;
    px += n;
  }
}

}  // namespace lv
