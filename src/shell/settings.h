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

// The same for the settings file of the game's program folder: each field
// that could not be read is named on stderr, with the file and its line,
// and the desktop shows one box for them all.
void ApplySettingsFile(Game& game, std::string_view text);

// The line that names a problem: "PATH:LINE: FIELD: ... \"FOUND\" ...".
std::string SettingProblemText(const std::filesystem::path& file, const SettingProblem& p);

// The written form: ten fields, commas, CR LF; 39 bytes at the defaults.
std::string SettingsText(const GameState& s);

std::filesystem::path SettingsPath(const std::filesystem::path& home);

}  // namespace lv
