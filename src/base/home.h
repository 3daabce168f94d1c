// SPDX-License-Identifier: MIT
#pragma once
// The program folder ("home"): every file the player keeps there, named in
// one place. Settings and built-in sounds sit in system/, the save files
// (TITLE.sav, see paths.h) and the single-instance files at the top.
#include <filesystem>
#include <string>

namespace lv::home {

inline constexpr const char* kSystem = "system";
inline constexpr const char* kSettings = "config.dat";
inline constexpr const char* kMenuSound = "select.wav";
inline constexpr const char* kPadMappings = "gamepads.txt";
inline constexpr const char* kWindowState = "window.txt";
inline constexpr const char* kOpenFolder = "open-folder.txt";
inline constexpr const char* kLock = "leapvista.lock";
inline constexpr const char* kSocket = "leapvista.sock";
inline constexpr const char* kScreenshots = "screenshots";

inline std::filesystem::path System(const std::filesystem::path& h) { return h / kSystem; }
inline std::filesystem::path Settings(const std::filesystem::path& h) { return System(h) / kSettings; }
inline std::filesystem::path MenuSound(const std::filesystem::path& h) { return System(h) / kMenuSound; }
inline std::filesystem::path PadMappings(const std::filesystem::path& h) { return System(h) / kPadMappings; }
inline std::filesystem::path WindowState(const std::filesystem::path& h) { return System(h) / kWindowState; }
inline std::filesystem::path OpenFolder(const std::filesystem::path& h) { return System(h) / kOpenFolder; }
inline std::filesystem::path Lock(const std::filesystem::path& h) { return h / kLock; }
inline std::filesystem::path Socket(const std::filesystem::path& h) { return h / kSocket; }
inline std::filesystem::path Screenshots(const std::filesystem::path& h) { return h / kScreenshots; }

// The menu sound as the game names it to the sound device: the folder's text
// as it stands, joined with "/" (the trace shows these bytes).
inline std::string MenuSoundText(const std::string& homeText) {
  return homeText + "/" + kSystem + "/" + kMenuSound;
}

}  // namespace lv::home
