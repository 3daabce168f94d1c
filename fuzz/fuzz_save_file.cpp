// SPDX-License-Identifier: MIT
// The save file: a good game is loaded, the input becomes its TITLE.sav and
// the stage is resumed from it.
#include "base/failure.h"
#include "content/load_game.h"
#include "content/stage.h"
#include "fuzz_support.h"

namespace {

// A 4 x 3 walled room with one flyer and one walker, titled "Fz".
const std::filesystem::path& GameFile() {
  static std::filesystem::path file = [] {
    auto d = lvfuzz::Scratch() / "game";
    std::filesystem::create_directories(d);
    std::filesystem::copy_file(std::filesystem::path(LV_SOURCE_DIR) / "games/demo/sheet.bmp", d / "sheet.bmp",
                               std::filesystem::copy_options::overwrite_existing);
    auto f = d / "fz.lvd";
    lvfuzz::WriteBytes(f,
                       "\"Fz\",\"note\",sheet.bmp,1000,4,3,4,j.wav,s.wav,c.wav,m.wav,null.mid\r\n"
                       " 2 2 2 2\r\n 2 1 4 2\r\n 2 3 5 2\r\n");
    return f;
  }();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto home = lvfuzz::Scratch() / "home";
  lvfuzz::FreshGame g(home);
  try {
    lv::LoadGame(g.game, GameFile().string());
  } catch (const lv::Failure&) {
    std::abort();  // the fixture game must load
  }
  lvfuzz::WriteBytes(home / "Fz.sav", lvfuzz::AsText(data, size));
  try {
    lv::StartStage(g.game, -1);
  } catch (const lv::Failure&) {
  }
  return 0;
}
