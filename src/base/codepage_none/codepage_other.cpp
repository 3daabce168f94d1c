// SPDX-License-Identifier: MIT
#include "base/codepage_other.h"

// A build without iconv converts CP932 only.
namespace lv::other_codepage {

bool Known(const std::string&) { return false; }
bool Decode(std::string_view, const std::string&, Converted&) { return false; }
bool Encode(std::string_view, const std::string&, Converted&) { return false; }

}  // namespace lv::other_codepage
