#pragma once
// The desktop's keys and pads: what the window's event handling learns and
// the keyboard's queries read.
#include <SDL.h>

#include <array>
#include <memory>
#include <vector>

#include "desktop/desktop.h"

namespace lv {

constexpr int kVkEscape = 27;

// What the window's event handling learns and the keyboard's queries read:
// the latched presses of the "pressed since the last query" half of the
// key-down contract, the focus and the gamepads.
struct KeyLatch {
  std::array<bool, 256> pressed{};
  bool focused = false;
  std::vector<SDL_GameController*> pads;
  std::array<bool, 256> padPressed{};  // latched pad presses, by key code
  DesktopOptions options;

  bool IsGameKey(int vk) const { return options.isGameKey && options.isGameKey(vk); }
  PadKeys Pad() const { return options.padKeys ? options.padKeys() : PadKeys{}; }
};

// The pad controls that stand for the key `vk` are down.
bool PadDown(const KeyLatch& k, int vk);

std::unique_ptr<Keyboard> MakeSdlKeyboard(std::shared_ptr<KeyLatch> latch);

}  // namespace lv
