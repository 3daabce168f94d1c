// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <string_view>

#include "base/result.h"
#include "gfx/surface.h"

namespace lv {

// Our own decoder of a GIF's first frame: the picture library's reader
// trusts the file and some damaged files crash it. The frame comes out at
// its own size, each pixel in its palette colour (transparency ignored, as a
// GDI surface shows it). A damaged file is a problem "PATH: REASON".
Result<Surface> DecodeGif(std::string_view bytes, const std::string& path);

}  // namespace lv
