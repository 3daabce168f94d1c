// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "shell/game.h"

namespace lv {

// Reads a game file into the game (an empty path asks the user first).
void LoadGame(Game& game, const std::string& path);

// What a load met on its way, for a checker that reports every problem of a
// game rather than the first: filled in as the load goes and kept when it
// fails (the game itself is then put back as it was).
struct LoadRecord {
  struct Name {
    std::string what;  // "the sheet file", "the jump sound", ...
    std::string name;  // as the game file gives it
    int32_t line = 0;
  };
  struct Line {
    int32_t line = 0;
    std::string text;  // decoded
  };
  std::string file;    // the game file as messages name it
  std::string folder;  // the game's folder, once known
  std::vector<Name> names;  // every file name read, in reading order
  int32_t columns = 0;
  std::vector<Line> rows;  // the map rows read
  bool mapRead = false;    // every row was read; `map` holds them
  CellGrid map;
  std::optional<Line> marker;      // the line after the map, when there is one
  std::optional<Line> skinMarker;  // read when MenuStyle is 2
  // The sheet could not be loaded: its path and why (the load's problem).
  std::optional<std::string> sheetPath, sheetError;
};

// The load as the check runs it: what the load met, and how it ended.
struct RecordedLoad {
  LoadRecord record;
  // The load's problem, or, for a fault of the load's own steps, that
  // fault as a problem of the game file. Nothing is printed: the check
  // reports it.
  Status loaded = Ok();
};
RecordedLoad LoadGameRecorded(Game& game, const std::string& path);

// A tune name that stands for no tune ("null.mid" in any letter case).
bool NamesNoTune(const std::string& musicFile);

// Why a tune whose path holds a double quote never plays (the MCI strings
// quote the path): said once when the game loads, and by the checker.
std::string TuneQuoteProblem(const std::string& tunePath);

// Why a tune of 2^31 ms or more cannot be loaded (its length is a 32-bit
// member).
std::string TuneLengthProblem(const std::string& tunePath, double ms);

// The open-file dialog: the chosen path, or empty.
std::string ChooseGameFile(Game& game);
// DrawMapTile is a drawing helper: services/draw.h.

}  // namespace lv
