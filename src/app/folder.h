#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace lv {

// The program's folder (settings, saves, screenshots, system sounds):
// --home when given; else the executable's folder when a system/ folder
// stands beside it (a build tree or a portable copy); else, for an installed
// player, $XDG_DATA_HOME/leapvista (default ~/.local/share/leapvista),
// created on first use and given the install's system files from
// PREFIX/share/leapvista. Absolute and normalised, no trailing "/".
std::filesystem::path FindProgramFolder(const std::optional<std::string>& homeOption,
                                        const std::string& executablePath);

std::filesystem::path NormalisedFolder(const std::filesystem::path& p);

}  // namespace lv
