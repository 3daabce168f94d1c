#pragma once
#include <string>

#include "platform/platform.h"

namespace lv {

// Fills the platform with the desktop back end: an SDL2 window, keys and
// the precise frame sleep. Returns an error text when SDL's video cannot
// start (no display), else empty.
std::string InstallDesktop(Platform& platform);

}  // namespace lv
