#include "shell/settings.h"

#include <vector>

#include "base/number.h"

namespace lv {

const SettingField kSettingFields[10] = {
    {"SoundOn", SettingField::Switch, &GameState::SoundOn, kOn},
    {"MusicOn", SettingField::Switch, &GameState::MusicOn, kOn},
    {"KeyJump", SettingField::KeyCode, &GameState::KeyJump, 32},
    {"KeySpare", SettingField::KeyCode, &GameState::KeySpare, 88},
    {"KeyLeft", SettingField::KeyCode, &GameState::KeyLeft, 37},
    {"KeyRight", SettingField::KeyCode, &GameState::KeyRight, 39},
    {"KeyDown", SettingField::KeyCode, &GameState::KeyDown, 40},
    {"KeyUp", SettingField::KeyCode, &GameState::KeyUp, 38},
    {"KeyPause", SettingField::KeyCode, &GameState::KeyPause, 81},
    {"KeySave", SettingField::KeyCode, &GameState::KeySave, 82},
};

void SetDefaultSettings(GameState& s) {
  for (const auto& f : kSettingFields) s.*f.member = f.fallback;
}

namespace {

std::string_view Trim(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  return t;
}

// Commas and line breaks both end a field; a comma at the end of a line and
// the line break after it are one separator, and blank lines hold no field.
std::vector<std::string_view> SplitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    char c = i < text.size() ? text[i] : '\n';
    if (c == ',') {
      fields.push_back(Trim(text.substr(start, i - start)));
      start = i + 1;
    } else if (c == '\n' || c == '\r') {
      std::string_view f = Trim(text.substr(start, i - start));
      if (!f.empty()) fields.push_back(f);
      start = i + 1;
    }
  }
  return fields;
}

int16_t ReadField(const SettingField& f, std::string_view text) {
  if (f.form == SettingField::Switch) {
    if (text == "#TRUE#") return kOn;
    if (text == "#FALSE#") return kOff;
    return f.fallback;
  }
  auto n = ReadWholeNumber(text);
  if (!n) return f.fallback;
  double r = RoundHalfEven(*n);
  if (r < 0 || r > 255) return f.fallback;
  return static_cast<int16_t>(r);
}

}  // namespace

int ApplySettingsText(GameState& s, std::string_view text) {
  auto fields = SplitFields(text);
  size_t n = std::min<size_t>(fields.size(), 10);
  for (size_t i = 0; i < n; ++i) s.*kSettingFields[i].member = ReadField(kSettingFields[i], fields[i]);
  return static_cast<int>(n);
}

std::string SettingsText(const GameState& s) {
  std::string out;
  for (size_t i = 0; i < 10; ++i) {
    const auto& f = kSettingFields[i];
    if (i) out += ',';
    int16_t v = s.*f.member;
    if (f.form == SettingField::Switch)
      out += v != 0 ? "#TRUE#" : "#FALSE#";
    else
      out += std::to_string(v);
  }
  out += "\r\n";
  return out;
}

std::filesystem::path SettingsPath(const std::filesystem::path& home) { return home / "system" / "config.dat"; }

}  // namespace lv
