// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

#include "shell/game.h"

namespace lv {

void TitleLoop(Game& game);
void OptionLoop(Game& game);
void PlayLoop(Game& game);
void EndLoop(Game& game);
void PauseLoop(Game& game);

// A scene code and the procedure a pass in that scene calls.
struct SceneEntry {
  int16_t code;
  void (*procedure)(Game&);
};

// The entry of `scene` in the one table of scenes, or null for a code that
// calls no procedure (Quit, or a value no scene has). The pass calls the
// entry's procedure and the trace names its code: both come from here.
const SceneEntry* FindScene(int16_t scene);

}  // namespace lv
