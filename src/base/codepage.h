// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace lv {

// Text from game and save files is in a Windows code page (932 for the games
// this player was made for); inside the program all text is UTF-8. A byte
// sequence that is not valid in the code page is a Failure naming its offset.
std::string DecodeToUtf8(std::string_view bytes, const std::string& codepage = "CP932");
std::string EncodeFromUtf8(std::string_view utf8, const std::string& codepage = "CP932");

// The code page can be converted (for --codepage: an unknown name is a
// usage error, not a failure of every load).
bool IsKnownCodepage(const std::string& codepage);

// Number of characters (code points) in a UTF-8 text.
size_t Utf8Length(std::string_view utf8);

// Appends one code point (up to U+10FFFF) as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);

// Length of the valid UTF-8 sequence at utf8[i] (i < size), or 0 when the
// byte there starts none: overlong forms, surrogates and code points past
// U+10FFFF are not valid.
size_t Utf8SequenceLength(std::string_view utf8, size_t i);

// Code points of a UTF-8 text; a byte that starts no valid sequence becomes
// U+FFFD.
std::u32string DecodeUtf8(const std::string& text);

// A conversion that reports where it stopped instead of throwing, for a
// reader that words its own error.
struct Converted {
  enum class Problem { kNone, kInvalid, kCutOff };
  std::string text;  // everything before the problem
  Problem problem = Problem::kNone;
  size_t at = 0;  // byte of the input where the problem begins
};
// An unknown code page is still a Failure.
Converted TryDecodeToUtf8(std::string_view bytes, const std::string& codepage = "CP932");

}  // namespace lv
