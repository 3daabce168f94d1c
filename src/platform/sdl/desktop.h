#pragma once
#include <functional>
#include <string>

#include "platform/platform.h"

namespace lv {

// The game keys a gamepad's controls stand for (virtual-key codes).
struct PadKeys {
  int left = 37, right = 39, up = 38, down = 40, jump = 32, pause = 81, save = 82;
};

struct DesktopOptions {
  int scale = 1;            // the window is 224 x scale pixels square
  bool fullscreen = false;  // letterboxed at the largest whole scale
  std::string screenshotDir;  // F12 writes numbered PNGs here
  // True when a code is one of the game's eight keys: F11, F12 and
  // Alt+Enter act only when they are none of them.
  std::function<bool(int vk)> isGameKey;
  std::function<PadKeys()> padKeys;
};

// Fills the platform with the desktop back end: an SDL2 window, keys, pads
// and the precise frame sleep. Returns an error text when SDL's video cannot
// start (no display), else empty.
std::string InstallDesktop(Platform& platform, const DesktopOptions& options = {});

// The next free numbered name in the folder (leapvista-0001.png, ...).
std::string NextScreenshotPath(const std::string& dir);

}  // namespace lv
