#include <SDL.h>

#include <string>

#include "desktop/configure.h"
#include "desktop/scancodes.h"
#include "input/vk.h"

namespace lv {

const char* const kConfigureKeyLabels[kConfigureKeys] = {
    "Jump, choose", "Spare (unused)", "Left", "Right", "Down", "Up", "Pause", "Save the stage"};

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

std::string RefuseKey(int vk, int forKey, const std::array<int, kConfigureKeys>& keys) {
  if (vk == vk::F1 + 10) return "F11 is kept for fullscreen";
  if (vk == vk::F1 + 11) return "F12 is kept for screenshots";
  if (vk == vk::Escape) return "Escape is kept for leaving this window";
  if (vk <= 0 || vk > 255) return "that key has no Windows key code, so the game cannot ask for it";
  for (int i = 0; i < kConfigureKeys; ++i)
    if (i != forKey && keys[static_cast<size_t>(i)] == vk)
      return KeyName(vk) + " is already the key for \"" + kConfigureKeyLabels[i] + "\"";
  return {};
}

}  // namespace lv
