// SPDX-License-Identifier: MIT
#pragma once
// Small games for the tests: a sheet picture and a game file written on the
// fly, so each test shows the fault it is about in a few lines.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/surface.h"

namespace lvtest {

// 24-bit bottom-up BMP of the surface's drawing area.
void WriteBmp24(const std::filesystem::path& path, const lv::Surface& s);

// Colour of sheet cell n in the test sheet: every sprite cell (0..10) has a
// 16 x 16 opaque block of this colour at (8, 8) inside its cell (mask black
// there, white elsewhere); every tile cell (11..24) is filled with it.
lv::Color TestSheetColor(int cell);
// 25 cells wide (800 px) and 288 high: the menu pictures of style 1 are
// filled with (10, 20, 30) for the title and (30, 20, 10) for the option.
lv::Surface MakeTestSheet();

struct GameSpec {
  std::string title = "Test";            // raw bytes of the file (CP932)
  std::string note = "note";
  std::string sheet = "sheet.bmp";
  int timeLimit = 1000;
  int walkPeriod = 4;
  std::vector<std::string> rows;         // map lines, two characters a cell
  int columns = -1;                      // -1: the longest row's cells
  std::string jump = "jump.wav", stomp = "stomp.wav", clear = "clear.wav", miss = "miss.wav";
  std::string music = "null.mid";
  std::string extras;                    // lines after the map (e.g. "16\r\n0,0\r\n")
  bool writeSheet = true;
};

// Writes DIR/game.lvd (and DIR/sheet.bmp); returns the game file's path.
std::filesystem::path WriteGame(const std::filesystem::path& dir, const GameSpec& spec,
                                const std::string& fileName = "game.lvd");

// Two characters per cell: Cells({1, 0, 2}) == " 1 0 2".
std::string Cells(const std::vector<int>& codes);

// The save file of a title (raw bytes), in the layout the player writes.
std::string SaveBytes(const std::string& title, int x, int y, int time);

}  // namespace lvtest
