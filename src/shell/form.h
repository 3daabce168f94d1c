// SPDX-License-Identifier: MIT
#pragma once
#include "shell/game.h"

namespace lv {

// First use of the window: creates the surfaces with their built-in images
// (the stone tile bitmap in Picture4, the icon in Picture5), still hidden.
void CreateForm(Game& game);

// The built-in 150 x 32 background bitmap and the 32 x 32 icon.
Surface MakeStoneBitmap();
Surface MakeIcon(std::vector<uint8_t>& opaque);

// The present step: copies the 224 x 224 view at (sx, sy) of Picture1 to the
// window's client area and shows it.
void PresentView(Game& game, int sx, int sy);

}  // namespace lv
