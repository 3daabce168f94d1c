#pragma once
#include <string>

#include "platform/surface.h"

namespace lv {

// Writes the surface's drawing area as a 24-bit RGB PNG; returns an error
// text or empty.
std::string WritePng(const std::string& path, const Surface& s);

}  // namespace lv
