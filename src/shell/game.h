// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/random.h"
#include "platform/platform.h"
#include "gfx/full_view.h"
#include "gfx/level_picture.h"
#include "gfx/row_surface.h"
#include "gfx/surface.h"
#include "gfx/surface_slot.h"
#include "gfx/tiled_view.h"
#include "gfx/view_buffer.h"
#include "shell/game_state.h"
#include "shell/write_problems.h"

namespace lv {

// The version of the original player whose games this one plays (the title
// screen shows it, --version names it).
inline constexpr const char* kGamesVersion = "1.6.01";

// The window and its five hidden picture surfaces.
struct Form1 {
  // The view buffer: a plain bitmap (a full-size view of the menus'
  // square) until a level is sized, then the tiled view or, with
  // fullSizeLevel, the full-size one.
  ViewSlot Picture1;
  // The level image: the rows of the level's cells, or with fullSizeLevel
  // a plain bitmap of the whole level.
  LevelSlot Picture2;
  Surface Picture3;  // sheet
  Surface Picture4;  // built-in menu background tiles
  Surface Picture5;  // the window's icon
  std::vector<uint8_t> IconOpaque;  // Picture5's transparency mask (1 = shows)
  Surface Client{224, 224};         // the window's client area
  bool created = false;
  bool fullSizeLevel = false;       // plain surfaces storing every pixel (a reference for tests)
  // The view buffer's memory: whole tiles, then tiles packed as their
  // differences from the level image; past both a temporary file. (Tests
  // set them small to make eviction and spilling happen.)
  size_t viewTileBytes = size_t{24} << 20;
  size_t viewPackedBytes = size_t{6} << 20;
  bool clientReadLater = true;      // false: only the window reads Client, when it is presented
};

// Facts about this run that the logic needs besides the shared record.
struct Environment {
  std::filesystem::path home;  // the program's folder, absolute, normalised
  std::string codepage = "CP932";
  bool verbose = false;
  bool headless = false;
};

// Everything a procedure works on: the shared record, the surfaces, the
// platform and the one random generator. Tests build a fresh one per case.
struct Game {
  explicit Game(Platform& p) : platform(p) {}
  GameState state;
  Form1 form;
  Platform& platform;
  Random rng;
  Environment env;
  WriteProblems writeProblems;
  // The settings file is there but could not be read: the close leaves it
  // as it is rather than write defaults over the player's keys.
  bool keepSettingsFile = false;

  // The program folder as HOME in the trace: absolute, no trailing "/".
  std::string HomeText() const { return env.home.string(); }
};

// Reports a failure that ended a procedure (stderr with --verbose).
void ReportFailure(Game& game, const std::string& where, const std::string& why);

}  // namespace lv
