#pragma once
#include <string>

#include "shell/game.h"

namespace lv {

// Reads a game file into the game (an empty path asks the user first).
void LoadGame(Game& game, const std::string& path);
// The open-file dialog: the chosen path, or empty.
std::string ChooseGameFile(Game& game);
// DrawMapTile is a drawing helper: services/draw.h.

}  // namespace lv
