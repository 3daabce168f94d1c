// SPDX-License-Identifier: MIT
// The game file: the input becomes a .lvd beside a good sheet, is loaded
// into a fresh program and, when the load succeeds, a stage is set up and
// played for a few frames without keys, so whatever the loader let through
// meets the play scene's indexing too.
#include "base/failure.h"
#include "content/load_game.h"
#include "content/stage.h"
#include "fuzz_support.h"
#include "scenes/scenes.h"
#include "shell/game_state.h"

namespace {

const std::filesystem::path& GameDir() {
  static std::filesystem::path dir = [] {
    auto d = lvfuzz::Scratch() / "game";
    std::filesystem::create_directories(d);
    std::filesystem::copy_file(std::filesystem::path(LV_SOURCE_DIR) / "games/demo/sheet.bmp", d / "sheet.bmp",
                               std::filesystem::copy_options::overwrite_existing);
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto path = GameDir() / "game.lvd";
  lvfuzz::WriteBytes(path, lvfuzz::AsText(data, size));
  lvfuzz::FreshGame g(lvfuzz::Scratch() / "home");
  try {
    lv::LoadGame(g.game, path.string());
  } catch (const lv::Failure&) {
    return 0;
  }
  if (!g.game.state.GameLoaded) return 0;
  try {
    lv::StartStage(g.game, 0);
  } catch (const lv::Failure&) {
  }
  g.game.state.Scene = lv::ScenePlay;
  for (int i = 0; i < 8; ++i) {
    try {
      if (const lv::SceneEntry* scene = lv::FindScene(g.game.state.Scene)) scene->procedure(g.game);
    } catch (const lv::Failure&) {
    }
    ++g.game.state.FrameCount;
  }
  return 0;
}
