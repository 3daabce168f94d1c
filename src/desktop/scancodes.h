// SPDX-License-Identifier: MIT
#pragma once
#include <SDL.h>

#include <vector>

namespace lv {

// The SDL scancodes that make up a Windows virtual key (Shift is either
// shift key, and so on). Empty when the key has no scancode.
const std::vector<SDL_Scancode>& ScancodesForVirtualKey(int vk);

// The virtual key of a scancode, or 0.
int VirtualKeyForScancode(SDL_Scancode sc);

}  // namespace lv
