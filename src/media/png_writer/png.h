#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/surface.h"

namespace lv {

// Writes the surface's drawing area as a 24-bit RGB PNG; returns an error
// text or empty.
std::string WritePng(const std::string& path, const Surface& s);

// The same with an alpha channel: `opaque` holds one byte per pixel, row by
// row (non-zero shows).
std::string WritePngWithAlpha(const std::string& path, const Surface& s, const std::vector<uint8_t>& opaque);

}  // namespace lv
