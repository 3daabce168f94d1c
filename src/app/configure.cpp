#include "app/configure.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/files.h"
#include "desktop/configure.h"
#include "desktop/desktop.h"
#include "media/text/freetype/text_freetype.h"
#include "shell/settings.h"

namespace lv {

namespace {

constexpr size_t kPadMappingsLimit = size_t{64} << 10;

void Problem(const std::string& line) {
  std::fprintf(stderr, "leapvista: %s\n", line.c_str());
  ShowDesktopNotice("Leapvista", line);
}

KeySettings FromState(const GameState& s) {
  KeySettings k;
  for (int i = 0; i < kConfigureKeys; ++i) k.keys[static_cast<size_t>(i)] = s.*kSettingFields[i + 2].member;
  k.sound = s.SoundOn != 0;
  k.music = s.MusicOn != 0;
  return k;
}

}  // namespace

std::filesystem::path PadMappingsPath(const std::filesystem::path& home) {
  return home / "system" / "gamepads.txt";
}

std::string ReadPadMappings(const std::filesystem::path& home) {
  auto path = PadMappingsPath(home);
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return {};
  try {
    return ReadFilePrefix(path, kPadMappingsLimit).bytes;
  } catch (const Failure& e) {
    std::fprintf(stderr, "leapvista: %s\n", e.what());
    return {};
  }
}

int RunConfigure(const std::filesystem::path& home) {
  auto settingsPath = SettingsPath(home);
  GameState state;
  SetDefaultSettings(state);
  GameState defaults = state;
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(settingsPath, ec))) {
    try {
      std::vector<SettingProblem> problems;
      ApplySettingsText(state, ReadFilePrefix(settingsPath, kSettingsLimit).bytes, &problems);
      for (const auto& p : problems)
        std::fprintf(stderr, "leapvista: %s\n", SettingProblemText(settingsPath, p).c_str());
    } catch (const Failure& e) {
      std::fprintf(stderr, "leapvista: %s\n", e.what());
    }
  }
  std::string pads = ReadPadMappings(home);

  std::string note;
  std::unique_ptr<TextRenderer> text = FreeTypeText::FromFontconfig(note);
  if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
  if (!text) return 1;

  std::string error;
  auto result = RunConfigureWindow(FromState(state), FromState(defaults), pads, *text, error);
  if (!error.empty()) {
    std::fprintf(stderr, "leapvista: cannot open a window: %s\n", error.c_str());
    return 1;
  }
  if (!result) return 0;  // cancelled: nothing written

  // The game's own writer, so the bytes are the ones a close would write.
  for (int i = 0; i < kConfigureKeys; ++i)
    state.*kSettingFields[i + 2].member = static_cast<int16_t>(result->settings.keys[static_cast<size_t>(i)]);
  state.SoundOn = result->settings.sound ? kOn : kOff;
  state.MusicOn = result->settings.music ? kOn : kOff;
  int status = 0;
  std::filesystem::create_directories(settingsPath.parent_path(), ec);
  if (std::string err = WriteFileAtomic(settingsPath, SettingsText(state)).ErrorText(); !err.empty()) {
    Problem(settingsPath.string() + ": the keys were not saved: " + err);
    status = 1;
  }
  if (!result->pads.empty()) {
    for (const auto& m : result->pads) pads = MergeMappingFile(pads, m);
    auto padsPath = PadMappingsPath(home);
    if (std::string err = WriteFileAtomic(padsPath, pads).ErrorText(); !err.empty()) {
      Problem(padsPath.string() + ": the gamepad buttons were not saved: " + err);
      status = 1;
    }
  }
  return status;
}

}  // namespace lv
