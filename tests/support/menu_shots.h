// SPDX-License-Identifier: MIT
#pragma once
// Helpers for the menu sessions: PNG frames read back into surfaces, a skin
// sheet of solid rectangles, and a counter of settings-file writes.
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/surface.h"
#include "support/fixtures.h"
#include "support/session.h"

namespace lvtest {

// Reads DIR/NNNNNN.png (a --shots frame) into a 224 x 224 surface; fails the
// calling test (and returns an empty surface) when the file is missing.
lv::Surface ReadShot(const std::filesystem::path& dir, long long frame);

// Pixels of the colour inside [x0, x1) x [y0, y1).
int CountColor(const lv::Surface& s, lv::Color c, int x0, int y0, int x1, int y1);

// Skin part i of SkinSheetSpec: part 0 copies the style-1 title picture
// (10, 20, 30) over the whole view, parts 1 and 9 are 224 x 124 panels at
// (0, 100), every other part is a 20 x 20 square at SkinSpot(i); each part
// other than 0 has its own solid colour SkinColor(i).
lv::Color SkinColor(int part);
struct Spot {
  int x, y;
};
Spot SkinSpot(int part);
// The sheet (the test sheet widened to hold the skin sources) written to
// DIR/SHEET, and the extension block that names the skin with menu style 2.
std::string WriteSkinSheet(const std::filesystem::path& dir, const std::string& sheetName);

// Counts the settings files renamed into HOME/system since construction.
class SettingsWriteCounter {
 public:
  explicit SettingsWriteCounter(const std::filesystem::path& home);
  ~SettingsWriteCounter();
  SettingsWriteCounter(const SettingsWriteCounter&) = delete;
  SettingsWriteCounter& operator=(const SettingsWriteCounter&) = delete;
  int Count();

 private:
  int fd_ = -1;
};

// The menu sound of a session whose program folder is `home`.
std::string SelectWav(const TempDir& home);

// The wave paths of one trace line.
std::vector<std::string> Waves(const Json& t);

// A small game: a start cell over a floor, the given title, extension block
// and sheet (a sheet other than the test sheet is written by the caller).
GameSpec MenuGame(const std::string& title = "Test", const std::string& extras = "",
                  const std::string& sheet = "");

// An input script that goes from the title to the option menu: Up twice to
// "Option", then decide (released at base + 5); the option menu runs from
// base + 6 with its cursor on SOUND.
std::string EnterOption(int base);

// A folder for a session's shots and the options that fill it.
struct Shots {
  TempDir dir;
  std::vector<std::string> Args(const std::string& frames) const {
    return {"--shots", dir.path.string(), "--shot-frames", frames};
  }
  lv::Surface operator[](long long frame) const { return ReadShot(dir.path, frame); }
};

}  // namespace lvtest
