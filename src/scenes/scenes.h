// SPDX-License-Identifier: MIT
#pragma once
#include "shell/game.h"

namespace lv {

void TitleLoop(Game& game);
void OptionLoop(Game& game);
void PlayLoop(Game& game);
void EndLoop(Game& game);
void PauseLoop(Game& game);

}  // namespace lv
