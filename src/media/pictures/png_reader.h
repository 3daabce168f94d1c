// SPDX-License-Identifier: MIT
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "gfx/surface.h"

namespace lv {

// Unpacks a zlib stream to at most `limit` bytes, or says why the data is
// damaged (a reason without a path). Each build brings its own (the
// browser's DecompressionStream, or a library in tests).
using Inflater = std::function<Result<std::string>(std::string_view zlib, size_t limit)>;

// Our own PNG reader for builds without a picture library: every colour
// type and bit depth, interlaced or not; 16-bit samples keep their high
// byte, alpha is ignored (the colour of a transparent pixel stays as the
// file has it). A damaged file is a problem "PATH: REASON".
Result<Surface> ReadPng(std::string_view bytes, const std::string& path, const Inflater& inflate);

}  // namespace lv
