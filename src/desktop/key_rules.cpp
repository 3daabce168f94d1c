// SPDX-License-Identifier: MIT
#include <SDL.h>

#include <string>

#include "desktop/configure.h"
#include "desktop/scancodes.h"
#include "input/vk.h"

namespace lv {

// Gives virtual keys readable names and passes that naming on to the key refusal check. Outside
// the three modifiers, SDL's name for the first scancode is used, else the number: 300 gives "code
// 300".
std::string KeyName(int vk) {
  switch (vk) {
    case vk::Shift:
      return "Shift";
    case vk::Control:
      return "Ctrl";
    case vk::Menu:
      return "Alt";
    default:
      break;
  }
  if (vk > 0 && vk < 256) {
    const auto& sc = ScancodesForVirtualKey(vk);
    if (!sc.empty()) {
      std::string n = SDL_GetScancodeName(sc.front());
      if (!n.empty()) return n;
    }
  }
  return "code " + std::to_string(vk);
}

// The fourth argument selects another overload, so this does not recurse.
std::optional<std::string> RefuseKey(int vk, int forKey, const std::array<int, kConfigureKeys>& keys) {
  return lv::RefuseKey(vk, forKey, keys, KeyName);
}

}  // namespace lv
