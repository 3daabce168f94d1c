// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <string_view>

namespace lv {

// The SHA-256 digest of the bytes, as 64 lowercase hex digits: how a
// recording names the game file it was made with.
std::string Sha256Hex(std::string_view bytes);

}  // namespace lv
