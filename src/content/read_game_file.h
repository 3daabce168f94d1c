// SPDX-License-Identifier: MIT
#pragma once
// The game file's text into the game state, the first half of a load; the
// level built from it is load_game.cpp's.
#include <cstdint>
#include <vector>

#include "content/field_reader.h"
#include "content/load_game.h"
#include "shell/game.h"

namespace lv {

// Steps 5 to 11: the file's text into the game state. Returns the line
// number of every map row, for errors found later at a cell.
std::vector<int32_t> ReadGameFile(Game& game, FieldReader& in, LoadRecord* rec);

}  // namespace lv
