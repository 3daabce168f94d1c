// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "gfx/row_source.h"
#include "gfx/surface.h"

namespace lv {

// The level image without its pixels: which 32 x 32 sheet square each map
// cell shows. A level of 1023 x 1024 cells would take more than 4 GB as a
// picture; as a grid of cell indices it takes 2 MB, and any row of the
// picture is composed on demand from the grid and the copied tiles.
class LevelImage final : public RowSource {
 public:
  static constexpr int kCell = 32;

  // A drawing area of width x height pixels, no tile drawn yet: every pixel
  // shows `background`.
  LevelImage(int width, int height, Color background);

  // The effect of copying the 32 x 32 square at (sx, sy) of `sheet` to
  // (col x 32, row x 32) of the image. The square's pixels are taken now,
  // as a block transfer would take them; a cell outside the image is dropped.
  void PutTile(int col, int row, const Surface& sheet, int sx, int sy) {
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return;
    ++changes_;
    // The loader's case, once per map cell: a sheet cell seen before.
    const size_t at = static_cast<size_t>(sx) / kCell;
    const uint16_t known = sy == 0 && sx >= 0 && sx % kCell == 0 && at < cellSlot_.size() && sx < sheet.Width()
                               ? cellSlot_[at]
                               : kNone;
    cells_[static_cast<size_t>(row) * cols_ + col] = known != kNone ? known : SlotFor(sheet, sx, sy);
  }

  void Row(int x, int y, int count, Color* out) const override;

  // Grows with every change of the image.
  uint64_t Changes() const { return changes_; }
  int Cols() const { return cols_; }
  int Rows() const { return rows_; }
  size_t Bytes() const;

 private:
  using Tile = std::array<Color, kCell * kCell>;
  static constexpr uint16_t kNone = 0xFFFF;

  uint16_t SlotFor(const Surface& sheet, int sx, int sy);

  int width_, height_, cols_, rows_;
  uint64_t changes_ = 0;
  Color background_;
  std::vector<uint16_t> cells_;  // slot per cell, kNone before its tile is drawn
  std::vector<Tile> slots_;      // the distinct squares copied so far
  std::unordered_map<int64_t, uint16_t> slotOf_;  // by (sx, sy) of the square
  std::vector<uint16_t> cellSlot_;  // sheet cells (sy 0, sx a multiple of 32): by sx / 32, without hashing
  int blackSlot_ = -1;                             // shared by squares off the sheet
};

}  // namespace lv
