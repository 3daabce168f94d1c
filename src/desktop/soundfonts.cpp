// SPDX-License-Identifier: MIT
#include "desktop/soundfonts.h"

#include <filesystem>

namespace lv {

std::vector<std::string> DebianSoundfonts() {
  return {
      "/usr/share/sounds/sf2/TimGM6mb.sf2",        // timgm6mb-soundfont
      "/usr/share/sounds/sf2/default-GM.sf2",      // the system's alternative
      "/usr/share/sounds/sf2/FluidR3_GM.sf2",      // fluid-soundfont-gm
      "/usr/share/sounds/sf3/default-GM.sf3",      // the alternative among compressed ones
      "/usr/share/sounds/sf3/MuseScore_General.sf3",  // musescore-general-soundfont
  };
}

SoundfontChoice ChooseSoundfont(const std::optional<std::string>& option,
                                const std::vector<std::string>& candidates) {
  if (option) return {*option, {}, true};
  std::string looked;
  for (const auto& c : candidates) {
    std::error_code ec;
    // exists() follows the link: an alternative that points nowhere is skipped.
    if (std::filesystem::is_regular_file(c, ec)) return {c, {}};
    if (!looked.empty()) looked += ", ";
    looked += c;
  }
  return {{}, looked};
}

std::string SoundfontLine(const SoundfontChoice& choice) {
  if (choice.path.empty())
    return "no General MIDI soundfont (looked for " + choice.lookedFor +
           "); the tune is silent: install timgm6mb-soundfont or give --soundfont FILE";
  return "the tune plays with the soundfont " + choice.path + (choice.named ? " (--soundfont)" : "");
}

}  // namespace lv
