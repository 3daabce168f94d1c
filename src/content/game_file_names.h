// SPDX-License-Identifier: MIT
#pragma once
// What a game file names, read by the reader a load uses: for whoever must
// know it before the game is loaded (the page fetching a game's files by
// address, the site build listing the bundled games' titles).
#include <string>
#include <vector>

#include "base/result.h"

namespace lv {

struct GameFileNames {
  std::string title;  // decoded; empty when the file does not get that far
  struct Named {
    std::string what;  // "the sheet file", "the music file", ...
    std::string name;  // as written there
  };
  // Every file the text names (the sheet, the four waves, the tune, the
  // menu sounds of a custom look), in reading order; a tune that stands for
  // none ("null.mid") and an empty name name no file.
  std::vector<Named> files;
  // Ok when the text read to its end, else why the reading stopped early.
  Status read = Ok();
};

// Reads the game file at `path` as a load does, as far as its text reads;
// never throws.
GameFileNames ReadGameFileNames(const std::string& path, const std::string& codepage = "CP932");

}  // namespace lv
