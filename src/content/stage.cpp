#include "content/stage.h"

namespace lv {

// Placeholders until the stage and save work lands.
void StartStage(Game&, int16_t) {}
bool SaveSlotExists(Game&) { return false; }
void WriteSaveFile(Game&) {}
void DeleteSaveFile(Game&) {}
std::filesystem::path SaveFilePath(const Game& game) { return game.env.home / (game.state.GameTitle + ".sav"); }

}  // namespace lv
