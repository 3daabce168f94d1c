#pragma once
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

}  // namespace lv
