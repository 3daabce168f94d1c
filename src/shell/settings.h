#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "shell/game_state.h"

namespace lv {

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

// Applies the fields of a settings file's text in order. A field in another
// form than the written one takes its default; fields after the end of a
// short file keep the values they have. Returns the number of fields seen.
int ApplySettingsText(GameState& s, std::string_view text);

// The written form: ten fields, commas, CR LF; 39 bytes at the defaults.
std::string SettingsText(const GameState& s);

std::filesystem::path SettingsPath(const std::filesystem::path& home);

}  // namespace lv
