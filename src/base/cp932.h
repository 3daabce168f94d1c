// SPDX-License-Identifier: MIT
#pragma once
#include <string_view>

#include "base/codepage.h"

// CP932 (Windows' Japanese code page) from a table made once from glibc's
// converter by tools/make_cp932_table.py: the same results on every build,
// including the duplicate NEC and IBM rows and the one-way mappings.
namespace lv::cp932 {

// CP932 and the other names glibc gives it, in any case.
bool IsName(std::string_view codepage);
// Failures stop at the first bad character, as iconv does: a byte that
// begins no character, or a lead byte without a valid trail, is kInvalid
// at the lead; a lead byte at the very end is kCutOff.
Converted Decode(std::string_view bytes);
// Malformed UTF-8 and characters CP932 has no code for are kInvalid; a
// sequence that the end of the text cuts short is kCutOff. Language tags
// (U+E0000 to U+E007F) are dropped.
Converted Encode(std::string_view utf8);

}  // namespace lv::cp932
