// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

namespace lv {

// A colour value as the game writes it: red + 256 x green + 65536 x blue.
using Color = uint32_t;

constexpr Color Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

}  // namespace lv
