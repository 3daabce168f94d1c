// SPDX-License-Identifier: MIT
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "shell/game_state.h"

namespace lv {

struct Game;

// The settings file: two switches and eight key codes on one line. One table
// drives the reader and the writer, so they cannot drift apart.
struct SettingField {
  enum Form { Switch, KeyCode };
  const char* name;
  Form form;
  int16_t GameState::*member;
  int16_t fallback;
};

extern const SettingField kSettingFields[10];

// Sets the ten members to their defaults.
void SetDefaultSettings(GameState& s);

// A field that could not be read: its name, the line it stands on (from 1)
// and the text found there.
struct SettingProblem {
  std::string field;
  int line = 0;
  std::string found;
};

// Applies the fields of a settings file's text in order. A field in another
// form than the written one takes its default (and is listed in `problems`
// when given); fields after the end of a short file keep the values they
// have. Returns the number of fields seen.
int ApplySettingsText(GameState& s, std::string_view text, std::vector<SettingProblem>* problems = nullptr);

// The one reader of the settings file, for the player, --configure and the
// page. It reads a bounded prefix (kSettingsLimit) and takes the ten fields
// from the start, whatever follows them on their line or after it.
struct SettingsRead {
  // False when the file is missing or cannot be opened: the settings keep
  // their defaults and the command line is not looked at.
  bool opened = false;
  // The file is there but could not be read, whole or in part: writing
  // the settings would put defaults over the player's own.
  bool unread = false;
  // What the player is told about the file itself ("PATH: REASON; ..."),
  // beside the fields that could not be read.
  std::vector<std::string> lines;
  std::vector<SettingProblem> problems;
};
SettingsRead ReadSettingsFile(const std::filesystem::path& path, GameState& s);

// Start-up steps 9 and 10 for the game's program folder: reads the file
// and tells the player of every problem, one line each on stderr, and on
// the desktop one box for the fields. True when the file could be opened.
// A file that is there but cannot be read is kept as it is at close
// (Game::keepSettingsFile), and the player is told so.
bool LoadSettings(Game& game);

// The line that names a problem: "PATH:LINE: FIELD: ... \"FOUND\" ...".
std::string SettingProblemText(const std::filesystem::path& file, const SettingProblem& p);

// The written form: ten fields, commas, CR LF; 39 bytes at the defaults.
std::string SettingsText(const GameState& s);

std::filesystem::path SettingsPath(const std::filesystem::path& home);

// The settings file's first line without its line end (empty: there is no
// file): what a recording's header names, so that a replay starts from the
// same keys.
std::string SettingsFirstLine(const std::filesystem::path& home);

}  // namespace lv
