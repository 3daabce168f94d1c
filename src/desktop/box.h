// SPDX-License-Identifier: MIT
#pragma once
// SDL's message box as every box of the desktop back end shows it.
#include <SDL.h>

#include <string>

namespace lv {

// Shows a box over `parent` (or over a hidden stand-in when null, so that
// SDL draws the box itself rather than handing it to zenity) with the text
// cut to what the box can show (BoxText). While it is up, SIGTERM and
// SIGINT end the process, as they would without a box: SDL's own handlers
// only queue a quit event, which the box never reads.
void ShowBox(Uint32 flags, const std::string& caption, const std::string& text, SDL_Window* parent);

}  // namespace lv
