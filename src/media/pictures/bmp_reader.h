// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <string_view>

#include "base/result.h"
#include "gfx/surface.h"

namespace lv {

// Our own BMP reader, for builds without a picture library: Windows headers
// of 40 to 124 bytes and the OS/2 ones, 1, 2, 4, 8, 16, 24 and 32 bits,
// palettes, bit fields, RLE4 and RLE8, bottom-up and top-down. Plain RGB out
// (alpha ignored); a damaged file is a problem "PATH: REASON".
Result<Surface> ReadBmp(std::string_view bytes, const std::string& path);

}  // namespace lv
