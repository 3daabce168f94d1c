#pragma once
#include <filesystem>

namespace lv {

// `leapvista --configure`: the keys window over the settings of the
// program's folder. The caller holds the single-instance lock (a running
// player would overwrite the settings when it closes). Returns the exit
// status.
int RunConfigure(const std::filesystem::path& home);

// Our file of gamepad mappings (SDL game controller mapping lines), beside
// the settings.
std::filesystem::path PadMappingsPath(const std::filesystem::path& home);

// Its text, or empty when there is none or it cannot be read (said on
// stderr).
std::string ReadPadMappings(const std::filesystem::path& home);

}  // namespace lv
