// SPDX-License-Identifier: MIT
#pragma once
#include <optional>
#include <string_view>

namespace lv {

// Windows virtual-key codes: the key codes of the settings file.
namespace vk {
constexpr int Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Menu = 18, Pause = 19,
              Capital = 20, Escape = 27, Space = 32, Prior = 33, Next = 34, End = 35, Home = 36,
              Left = 37, Up = 38, Right = 39, Down = 40, Insert = 45, Delete = 46, Numpad0 = 96,
              Multiply = 106, Add = 107, Subtract = 109, Decimal = 110, Divide = 111, F1 = 112,
              LShift = 160, RShift = 161, LControl = 162, RControl = 163, LMenu = 164, RMenu = 165;
}

// A key name of the input scripts ("Space", "A", "F5", "Num3", ...) or a
// decimal code.
std::optional<int> VirtualKeyFromName(std::string_view name);

}  // namespace lv
