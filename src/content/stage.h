// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <filesystem>

#include "shell/game.h"

namespace lv {

// Sets up a stage: fresh (resume 0) or from the save slot (resume -1).
void StartStage(Game& game, int16_t resume);

// The save slot of the loaded game's title exists (a normal, visible file
// named exactly GameTitle + ".sav" in the program's folder).
bool SaveSlotExists(Game& game);

// Writes the save file from SaveData (the play scene's save key).
void WriteSaveFile(Game& game);

// Deletes the save file when the slot exists (a cleared stage).
void DeleteSaveFile(Game& game);

std::filesystem::path SaveFilePath(const Game& game);

}  // namespace lv
