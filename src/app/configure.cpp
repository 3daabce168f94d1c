// SPDX-License-Identifier: MIT
#include "app/configure.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/files.h"
#include "base/report.h"
#include "desktop/configure.h"
#include "desktop/desktop.h"
#include "media/text/freetype/text_freetype.h"
#include "shell/settings.h"

namespace lv {

namespace {

// Lets the user edit the keys, sound, music and gamepad mappings in a window and saves the
// outcome. The settings file is read over the defaults and the mapping file is read before the
// window opens; cancelling writes neither. The mapping file's whole flag then decides whether it
// may be replaced. The two saves are independent: a failed one is reported and makes the exit
// status 1, but the settings failing does not stop the mappings.
void Problem(const std::string& line) {
  ReportLine(line);
  ShowDesktopNotice("Leapvista", line);
}

// Key i is entry i + 2 of kSettingFields, so key 0 comes from entry 2. RunConfigure stores the
// result with the same offset, and the two must change together.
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

PadMappingsFile ReadPadMappingsFile(const std::filesystem::path& home) {
  PadMappingsFile f;
  auto path = PadMappingsPath(home);
  std::error_code ec;
  // symlink_status does not follow a link, so a dangling one goes on to the read instead of
  // passing for no file. With nothing there, the text is empty and whole stays true, which lets a
  // first save create the file.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return f;
  Result<FilePrefix> read = ReadFilePrefix(path, kPadMappingsLimit);
  if (read) {
    FilePrefix& prefix = read.value();
    f.text = std::move(prefix.bytes);
    if (prefix.truncated) {
      // The lines within the bound still count; a line cut by it does not.
      size_t end = f.text.find_last_of('\n');
      // Keeps the last line break: "ab\ncd" has it at 2 and is cut to 3 bytes, "ab\n". Without
      // one, nothing is kept.
      f.text.resize(end == std::string::npos ? 0 : end + 1);
      f.whole = false;
      ReportLine(path.string() + " is larger than " + SizeText(kPadMappingsLimit) +
                 ": only the mappings within its first " + SizeText(kPadMappingsLimit) +
                 " are used, and --configure leaves the file as it is");
    }
  } else {
    f.whole = false;
    ReportLine(read.problem().Line());
  }
  return f;
}

std::string ReadPadMappings(const std::filesystem::path& home) { return ReadPadMappingsFile(home).text; }

int RunConfigure(const std::filesystem::path& home, InstanceServer* launches) {
  auto settingsPath = SettingsPath(home);
  GameState state;
  SetDefaultSettings(state);
  // Copied before the settings file is read into state, so the window gets the untouched defaults
  // too.
  GameState defaults = state;
  std::error_code ec;
  {
    SettingsRead read = ReadSettingsFile(settingsPath, state);
    for (const auto& line : read.lines) ReportLine(line);
    for (const auto& p : read.problems) ReportLine(SettingProblemText(settingsPath, p));
  }
  PadMappingsFile padsFile = ReadPadMappingsFile(home);
  std::string pads = padsFile.text;

  Result<FreeTypeText::Found> font = FreeTypeText::FromFontconfig();
  if (!font) {
    ReportLine(font.problem().Line());
    return 1;
  }
  if (font.value().warning) ReportLine(*font.value().warning);
  std::unique_ptr<TextRenderer> text = std::move(font.value().text);

  Result<std::optional<ConfigureResult>> ran = RunConfigureWindow(FromState(state), FromState(defaults), pads, *text, launches);
  if (!ran) {
    ReportLine("cannot open a window: " + ran.problem().Line());
    return 1;
  }
  const std::optional<ConfigureResult>& result = ran.value();
  if (!result) return 0;  // cancelled: nothing written

  // The game's own writer, so the bytes are the ones a close would write.
  for (int i = 0; i < kConfigureKeys; ++i)
    state.*kSettingFields[i + 2].member = static_cast<int16_t>(result->settings.keys[static_cast<size_t>(i)]);
  state.SoundOn = result->settings.sound ? kOn : kOff;
  state.MusicOn = result->settings.music ? kOn : kOff;
  int status = 0;
  // An error here is not checked: the write that follows fails in turn and reports it.
  std::filesystem::create_directories(settingsPath.parent_path(), ec);
  if (const Status written = WriteFileAtomic(settingsPath, SettingsText(state)); !written) {
    Problem(settingsPath.string() + ": the keys were not saved: " + written.problem().Line());
    status = 1;
  }
  auto padsPath = PadMappingsPath(home);
  if (!result->pads.empty() && !padsFile.whole) {
    // Written back, the part past the bound (or the unread file) would be lost.
    Problem(padsPath.string() + ": the gamepad buttons were not saved: the file could not be read whole");
    status = 1;
  } else if (!result->pads.empty()) {
    // Each merge starts from the last one's output, so one write saves them all.
    for (const auto& m : result->pads) pads = MergeMappingFile(pads, m);
    if (const Status written = WriteFileAtomic(padsPath, pads); !written) {
      Problem(padsPath.string() + ": the gamepad buttons were not saved: " + written.problem().Line());
      status = 1;
    }
  }
  return status;
}

}  // namespace lv
