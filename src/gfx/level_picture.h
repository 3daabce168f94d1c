// SPDX-License-Identifier: MIT
#pragma once
// The form's level picture, of either kind: in the bounded layout the rows
// of a LevelImage, with --full-view a plain bitmap of the whole level. The
// loader draws the map's cells into it and the view's refresh reads it
// through the calls both kinds have (the LevelPicture concept), whichever
// kind it is.
#include <concepts>
#include <cstdint>
#include <memory>
#include <utility>

#include "gfx/level_image.h"
#include "gfx/row_surface.h"
#include "gfx/surface.h"
#include "gfx/surface_slot.h"

namespace lv {

// The bounded kind: the level image's rows, composed on demand.
class LevelRows : public RowSurface {
 public:
  void SetLevel(std::shared_ptr<LevelImage> level) {
    level_ = level;
    SetSource(std::move(level));
  }
  const std::shared_ptr<LevelImage>& Level() const { return level_; }
  // The sheet's 32 x 32 square at (sx, 0) drawn at (x, y), a cell's corner.
  void PutCell(int x, int y, const Surface& sheet, int sx) {
    if (level_) level_->PutTile(x / LevelImage::kCell, y / LevelImage::kCell, sheet, sx, 0);
  }
  // Changes with the image (what its version cannot see, as its rows come
  // from the image).
  uint64_t Changes() const { return level_ ? level_->Changes() : 0; }

 private:
  std::shared_ptr<LevelImage> level_;
};

// The full-size kind: a plain bitmap of the whole level, its changes shown
// by its version.
class LevelBitmap : public Surface {
 public:
  void PutCell(int x, int y, const Surface& sheet, int sx) {
    BitBlt(*this, x, y, LevelImage::kCell, LevelImage::kCell, sheet, sx, 0, RasterOp::SrcCopy);
  }
  uint64_t Changes() const { return 0; }
};

template <class P>
concept LevelPicture = requires(P& p, const P& c, const Surface& sheet) {
  p.PutCell(0, 0, sheet, 0);
  { c.Changes() } -> std::same_as<uint64_t>;
};

static_assert(LevelPicture<LevelRows> && LevelPicture<LevelBitmap>);

using LevelSlot = SurfaceSlot<LevelBitmap, LevelRows>;

}  // namespace lv
