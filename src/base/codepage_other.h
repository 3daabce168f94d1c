// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <string_view>

#include "base/codepage.h"

// Code pages other than CP932, which base/ converts from its own table. The
// unit behind this is chosen when linking: the desktop's asks the C
// library's iconv, the browser build's knows none.
namespace lv::other_codepage {

bool Known(const std::string& codepage);
// Each returns false (and leaves `out` alone) when the code page is unknown.
bool Decode(std::string_view bytes, const std::string& codepage, Converted& out);
bool Encode(std::string_view utf8, const std::string& codepage, Converted& out);

}  // namespace lv::other_codepage
