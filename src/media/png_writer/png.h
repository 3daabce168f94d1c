// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "gfx/surface.h"

namespace lv {

// Writes the surface's drawing area as a 24-bit RGB PNG. A failed write
// leaves no file behind (unless what stands at the path is no regular file).
Status WritePng(const std::string& path, const Surface& s);

// The same with an alpha channel: `opaque` holds one byte per pixel, row by
// row (non-zero shows).
Status WritePngWithAlpha(const std::string& path, const Surface& s, const std::vector<uint8_t>& opaque);

}  // namespace lv
