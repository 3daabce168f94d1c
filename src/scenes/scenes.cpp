// SPDX-License-Identifier: MIT
#include "scenes/scenes.h"

#include <algorithm>
#include <iterator>

namespace lv {

namespace {

// Every scene that calls a procedure. A new scene is a code in SceneCode
// (shell/game_state.h), its procedure in scenes/ and a row here.
constexpr SceneEntry kScenes[] = {
    {SceneTitle, TitleLoop},       {SceneOption, OptionLoop},     {ScenePlay, PlayLoop},
    {SceneCleared, EndLoop},       {SceneTimeUp, EndLoop},        {SceneMissed, EndLoop},
    {SceneClearShown, EndLoop},    {SceneTimeUpShown, EndLoop},   {SceneMissShown, EndLoop},
    {ScenePause, PauseLoop},
};

}  // namespace

const SceneEntry* FindScene(int16_t scene) {
  const SceneEntry* found =
      std::find_if(std::begin(kScenes), std::end(kScenes), [scene](const SceneEntry& e) { return e.code == scene; });
  return found == std::end(kScenes) ? nullptr : found;
}

}  // namespace lv
