// SPDX-License-Identifier: MIT
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"

namespace lv {

// The program's folder (settings, saves, screenshots, system sounds):
// --home when given; else the executable's folder when a system/ folder
// stands beside it (a build tree or a portable copy); else, for an installed
// player, $XDG_DATA_HOME/leapvista (default ~/.local/share/leapvista). That
// folder is the player's: on the first run (no system/ folder in it yet) it
// is made from the install's defaults, PREFIX/share/leapvista/defaults,
// and an install never writes there. With HOME unset or empty the home
// comes from the password database; with none there either, no folder can
// be named and the problem says so. Absolute and normalised, no trailing
// "/".
Result<std::filesystem::path> FindProgramFolder(const std::optional<std::string>& homeOption,
                                        const std::string& executablePath);

// The user's home folder: HOME when set and absolute, else the password
// database's entry for this user; empty when neither has one.
std::string UserHomeFolder();

std::filesystem::path NormalisedFolder(const std::filesystem::path& p);

}  // namespace lv
