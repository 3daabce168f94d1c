// SPDX-License-Identifier: MIT
#include "input/vk.h"

#include <string>

#include "base/number.h"

namespace lv {

// Turns a key name or a decimal code into a virtual-key code, trying the forms in turn and
// returning nothing when none fits. Digits are taken first, so "5" is code 5 and not the 5 key,
// whose code is 53. Names match in exact letter case.
std::optional<int> VirtualKeyFromName(std::string_view name) {
  if (name.empty()) return std::nullopt;
  bool allDigits = true;
  for (char c : name)
    if (c < '0' || c > '9') allDigits = false;
  if (allDigits) {
    // Three digits at most keeps std::stoi from throwing on a number too large for int.
    if (name.size() > 3) return std::nullopt;
    int v = std::stoi(std::string(name));
    if (v > 255) return std::nullopt;
    return v;
  }
  struct Named {
    std::string_view name;
    int code;
  };
  static constexpr Named kNames[] = {
      {"Space", vk::Space}, {"Enter", vk::Return}, {"Escape", vk::Escape}, {"Tab", vk::Tab},
      {"Back", vk::Back},   {"Shift", vk::Shift},  {"Ctrl", vk::Control},  {"Alt", vk::Menu},
      {"Left", vk::Left},   {"Up", vk::Up},        {"Right", vk::Right},   {"Down", vk::Down},
  };
  for (const auto& n : kNames)
    if (n.name == name) return n.code;
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') return name[0];
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    auto n = ReadWholeNumber(name.substr(1));
    // "F10" gives 112 + 10 - 1 = 121; "F05" is refused for its leading zero.
    if (n && *n >= 1 && *n <= 12 && name[1] != ' ' && name[1] != '0') return vk::F1 + static_cast<int>(*n) - 1;
  }
  if (name.size() == 4 && name.substr(0, 3) == "Num" && name[3] >= '0' && name[3] <= '9')
    return vk::Numpad0 + (name[3] - '0');
  return std::nullopt;
}

}  // namespace lv
