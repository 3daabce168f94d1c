// SPDX-License-Identifier: MIT
#pragma once
#include <optional>
#include <string_view>

namespace lv {

// Reads a decimal number the way game files, map cells, settings and device
// replies are read: blanks (spaces, tabs) are ignored wherever they stand,
// then an optional sign, digits, an optional "." and digits. Reading stops
// at the first character that cannot continue the number. `consumed`, when
// given, receives the number of characters taken (blanks included).
std::optional<double> ReadNumber(std::string_view text, size_t* consumed = nullptr);

// As ReadNumber, but no number at all reads as 0.
double Val(std::string_view text);

// True when the whole text (blanks aside) is one number.
std::optional<double> ReadWholeNumber(std::string_view text);

}  // namespace lv
