// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <filesystem>
#include <string>

#include "desktop/instance_socket.h"

namespace lv {

// `leapvista --configure`: the keys window over the settings of the
// program's folder. The caller holds the single-instance lock (a running
// player would overwrite the settings when it closes) and answers second
// launches through `launches` (none: null). Returns the exit status.
int RunConfigure(const std::filesystem::path& home, InstanceServer* launches = nullptr);

// Our file of gamepad mappings (SDL game controller mapping lines), beside
// the settings.
std::filesystem::path PadMappingsPath(const std::filesystem::path& home);

// The file is read whole up to this bound, far above SDL's community
// mapping file (gamecontrollerdb.txt, a few thousand lines, under 1 MB).
inline constexpr size_t kPadMappingsLimit = size_t{16} << 20;

struct PadMappingsFile {
  std::string text;   // the lines read
  bool whole = true;  // false: past the bound, or unreadable; never written back
};
// The file, with a line on stderr when it is larger than the bound or
// cannot be read.
PadMappingsFile ReadPadMappingsFile(const std::filesystem::path& home);
// Its text alone, for the player.
std::string ReadPadMappings(const std::filesystem::path& home);

}  // namespace lv
