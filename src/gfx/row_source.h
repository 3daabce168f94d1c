// SPDX-License-Identifier: MIT
#pragma once
#include "gfx/color.h"

namespace lv {

// Composes rows of a picture that stores nothing itself.
class RowSource {
 public:
  virtual ~RowSource() = default;
  // Fills `count` pixels of row y starting at x; only called for pixels
  // inside the drawing area.
  virtual void Row(int x, int y, int count, Color* out) const = 0;
};

}  // namespace lv
