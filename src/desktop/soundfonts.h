// SPDX-License-Identifier: MIT
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace lv {

// The General MIDI soundfonts Debian ships, in the order the player tries
// them: TimGM6mb first (the page plays it too, and it stays below full
// scale), then the system's chosen one, then the others.
std::vector<std::string> DebianSoundfonts();

struct SoundfontChoice {
  std::string path;       // empty: none found
  std::string lookedFor;  // with none found: the paths tried, for the user
  bool named = false;     // given with --soundfont
};

// --soundfont when given (used as it stands, so a bad one says so by name);
// else the first candidate that exists.
SoundfontChoice ChooseSoundfont(const std::optional<std::string>& option,
                                const std::vector<std::string>& candidates = DebianSoundfonts());

// What the user is told of the choice: the soundfont the tune plays with
// (said once under --verbose), or that none was found and the tune is silent.
std::string SoundfontLine(const SoundfontChoice& choice);

}  // namespace lv
