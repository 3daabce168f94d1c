// SPDX-License-Identifier: MIT
#pragma once
// The game file's text into the game state, the first half of a load; the
// level built from it is load_game.cpp's.
#include <cstdint>
#include <vector>

#include "base/result.h"
#include "content/field_reader.h"
#include "content/load_game.h"
#include "shell/game.h"

namespace lv {

// Steps 5 to 11: the file's text into the game state. Gives the line
// number of every map row, for problems found later at a cell, or the
// first problem of the file ("FILE:LINE: REASON"). `rec`, when given, is
// filled as the reading goes and keeps what was read before a problem.
Result<std::vector<int32_t>> ReadGameFile(Game& game, FieldReader& in, LoadRecord* rec);

}  // namespace lv
