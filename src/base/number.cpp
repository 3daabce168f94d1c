// SPDX-License-Identifier: MIT
#include "base/number.h"

#include <cstdlib>
#include <string>

namespace lv {

namespace {
// Reads decimal numbers leniently, allowing blanks even between digits and stopping at the first
// character that cannot belong. ReadNumber gathers the usable characters into a string for strtod
// and reports where the number ended; Val turns a missing number into 0, and ReadWholeNumber
// refuses text with anything but blanks after it.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

// "1 2.5x" gives 12.5 with consumed 5. There is no exponent, so "1e5" gives 1, and a second dot
// ends the number.
std::optional<double> ReadNumber(std::string_view text, size_t* consumed) {
  std::string clean;
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && IsBlank(text[i])) ++i;
  };
  skipBlanks();
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    clean += text[i++];
  }
  clean += '0';  // so ".5" and "-.5" read as strtod wants them
  bool digits = false;
  bool dot = false;
  size_t end = i;  // just past the last character that belonged to the number
  for (;;) {
    skipBlanks();
    if (i >= text.size()) break;
    char c = text[i];
    if (IsDigit(c)) {
      clean += c;
      digits = true;
      ++i;
      end = i;
    } else if (c == '.' && !dot) {
      clean += c;
      dot = true;
      ++i;
      end = i;
    } else {
      break;
    }
  }
  if (!digits) {
    if (consumed) *consumed = 0;
    return std::nullopt;
  }
  if (consumed) *consumed = end;
  return std::strtod(clean.c_str(), nullptr);
}

double Val(std::string_view text) { return ReadNumber(text).value_or(0.0); }

std::optional<double> ReadWholeNumber(std::string_view text) {
  size_t used = 0;
  auto v = ReadNumber(text, &used);
  if (!v) return std::nullopt;
  for (size_t i = used; i < text.size(); ++i)
    if (!IsBlank(text[i])) return std::nullopt;
  return v;
}

}  // namespace lv
