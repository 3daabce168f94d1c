// SPDX-License-Identifier: MIT
#pragma once
#include <string>

#include "base/result.h"
#include "gfx/surface.h"

namespace lv {

// Loads a BMP, GIF, JPEG or PNG file as plain RGB (alpha ignored, as a GDI
// surface would). At most kPictureLimit bytes are read, the format is known
// by its signature (no other format reaches a decoder), and the size the
// header claims is checked against kMaxPicturePixels before any decoding.
// A missing, damaged, oversized or unknown file is the problem
// "PATH: REASON".
Result<Surface> ReadPicture(const std::string& path);

}  // namespace lv
