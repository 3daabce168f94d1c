// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <vector>

#include "gfx/color.h"

namespace lv {

// A 32 x 32 sprite and its mask as runs per row: where the mask is black
// the sprite's pixels replace the surface's (a plain copy), where the mask
// is white and the sprite black nothing changes, elsewhere the pixel
// becomes (pixel AND mask) XOR sprite. The same pixels as the two
// transfers, in one pass over the opaque part only.
struct MaskedSprite {
  static constexpr int kSide = 32;
  enum Kind : uint8_t { kCopy, kMix };
  struct Run {
    uint8_t x0, x1;
    Kind kind;
  };
  Color sprite[kSide * kSide];
  Color mask[kSide * kSide];
  std::vector<Run> runs;
  uint16_t rowStart[kSide + 1];
  uint32_t copyBits[kSide];  // per row, bit c: column c is a plain copy
  int top = 0, bottom = 0;   // rows with any run
  bool mixes = false;        // any run of the third kind
};

}  // namespace lv
