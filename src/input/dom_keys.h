// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace lv {

// The browser's physical key codes (KeyboardEvent.code: "KeyA", "Space",
// "ArrowLeft", ...) and the virtual-key codes they stand for, laid out as
// the desktop maps its scancodes: the same key gives the same code on both.
// A code may stand for several virtual keys: the left shift is both Shift
// and LShift.
std::vector<int> VirtualKeysForDomCode(std::string_view code);

// Every code the table knows, one "CODE VK VK..." line each, for the page's
// key handler.
std::string DomKeyTable();

}  // namespace lv
