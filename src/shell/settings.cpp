// SPDX-License-Identifier: MIT
#include "shell/settings.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <vector>

#include "base/files.h"
#include "base/number.h"
#include "base/report.h"
#include "shell/game.h"

namespace lv {

// The order of the rows is the file format: swapping two would change what existing files mean.
// The names in Label follow the same order and must move along.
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

// The text points into the string given to SplitFields, which must outlive the list.
struct Field {
  std::string_view text;
  int line;  // from 1
};

// Commas and line breaks both end a field; a comma at the end of a line and
// the line break after it are one separator, and blank lines hold no field.
// CR LF, a lone CR and a lone LF each end one line.
std::vector<Field> SplitFields(std::string_view text) {
  std::vector<Field> fields;
  size_t start = 0;
  int line = 1;
  for (size_t i = 0; i <= text.size(); ++i) {
    // One step past the end a line break is assumed, so a last field without one is still stored.
    char c = i < text.size() ? text[i] : '\n';
    if (c == ',') {
      // An empty field before a comma is kept to hold its place: in "a,,b" the b stays third.
      fields.push_back({Trim(text.substr(start, i - start)), line});
      start = i + 1;
    } else if (c == '\n' || c == '\r') {
      std::string_view f = Trim(text.substr(start, i - start));
      // Only an empty piece at a line's end is dropped, so "a," with "b" on the next line gives
      // two fields.
      if (!f.empty()) fields.push_back({f, line});
      start = i + 1;
      // The CR of a CR LF pair is not counted but its LF is, so the pair adds one line.
      if (c == '\n' || i + 1 >= text.size() || text[i + 1] != '\n') ++line;
    }
  }
  return fields;
}

std::optional<int16_t> ReadField(const SettingField& f, std::string_view text) {
  if (f.form == SettingField::Switch) {
    if (text == "#TRUE#") return kOn;
    if (text == "#FALSE#") return kOff;
    return std::nullopt;
  }
  auto n = ReadWholeNumber(text);
  if (!n) return std::nullopt;
  double r = RoundHalfEven(*n);
  // Tested after rounding, so a value that rounds onto 0 or 255 passes; the cast to 16 bits then
  // loses nothing.
  if (r < 0 || r > 255) return std::nullopt;
  return static_cast<int16_t>(r);
}

// The found text as it can be shown on one line: printable ASCII as it
// is, other bytes as \xNN, and no more than a few dozen characters.
std::string Shown(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // The length is checked before each byte, so a last escape can take the text from 39 to 43
    // characters.
    if (out.size() >= 40) return out + "...";
    auto c = static_cast<unsigned char>(text[i]);
    // The quote and the backslash are escaped too, because the message sets this text in quotes
    // and marks escapes with a backslash.
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// What the player calls the field.
std::string Label(const SettingField& f) {
  static const char* const labels[10] = {"sound effects", "music",    "jump key", "spare key", "left key",
                                         "right key",     "down key", "up key",   "pause key", "save key"};
  // The index comes from the row's address, so f must refer to the table's own row, not to a copy.
  size_t i = static_cast<size_t>(&f - kSettingFields);
  return i < 10 ? labels[i] : f.name;
}

}  // namespace

int ApplySettingsText(GameState& s, std::string_view text, std::vector<SettingProblem>* problems) {
  auto fields = SplitFields(text);
  // Fields after the tenth are ignored.
  size_t n = std::min<size_t>(fields.size(), 10);
  for (size_t i = 0; i < n; ++i) {
    const SettingField& f = kSettingFields[i];
    std::optional<int16_t> v = ReadField(f, fields[i].text);
    s.*f.member = v.value_or(f.fallback);
    if (!v && problems) problems->push_back({f.name, fields[i].line, std::string(fields[i].text)});
  }
  return static_cast<int>(n);
}

std::string SettingProblemText(const std::filesystem::path& file, const SettingProblem& p) {
  const SettingField* field = nullptr;
  for (const auto& f : kSettingFields)
    if (p.field == f.name) field = &f;
  std::string line = file.string();
  line += ':';
  line += std::to_string(p.line);
  line += ": ";
  line += field ? Label(*field) : p.field;
  line += ": \"";
  line += Shown(p.found);
  if (field && field->form == SettingField::Switch) {
    line += "\" is neither #TRUE# nor #FALSE#: the default ";
    line += field->fallback ? "#TRUE#" : "#FALSE#";
    line += " is used";
  } else {
    line += "\" is not a key code from 0 to 255: the default ";
    line += std::to_string(field ? field->fallback : 0);
    line += " is used";
  }
  return line;
}

SettingsRead ReadSettingsFile(const std::filesystem::path& path, GameState& s) {
  SettingsRead r;
  std::string text;
  bool cut = false;
  Result<FilePrefix> read = ReadFilePrefix(path, kSettingsLimit);
  if (!read) {
    // No settings file yet is the first run, nothing to tell. A file that
    // fails while it is read was opened: the command line counts.
    const FileProblem& problem = read.problem();
    if (problem.error != ENOENT) {
      r.unread = true;
      r.lines.push_back(problem.Line() +
                        "; the settings keep their defaults, and are not saved over it when the player closes");
    }
    r.opened = problem.opened;
    return r;
  }
  r.opened = true;
  text = std::move(read.value().bytes);
  if (read.value().truncated) {
    // What follows the last separator may go on past the bound: no field
    // is taken cut short.
    size_t end = text.find_last_of(",\r\n");
    text.resize(end == std::string::npos ? 0 : end + 1);
    cut = true;
  }
  int seen = ApplySettingsText(s, text, &r.problems);
  if (cut && seen < 10)
    r.lines.push_back(path.string() + ": the first " + SizeText(kSettingsLimit) + " hold " + std::to_string(seen) +
                      " of the ten settings; the others keep their defaults");
  return r;
}

bool LoadSettings(Game& game) {
  auto path = SettingsPath(game.env.home);
  SettingsRead r = ReadSettingsFile(path, game.state);
  game.keepSettingsFile = r.unread;
  for (const auto& line : r.lines) game.platform.ReportProblem(line);
  if (r.problems.size() == 1) {
    game.platform.ReportProblem(SettingProblemText(path, r.problems[0]));
  } else if (!r.problems.empty()) {
    // One line each on stderr, one box for them all.
    std::string all;
    for (const auto& p : r.problems) {
      std::string line = SettingProblemText(path, p);
      ReportLine(line);
      if (!all.empty()) all += '\n';
      all += line;
    }
    if (game.platform.window) game.platform.window->ShowProblem(all);
  }
  return r.opened;
}

// Any non-zero switch is written as #TRUE# and is therefore read back as -1.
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

std::filesystem::path SettingsPath(const std::filesystem::path& home) {
  return home / "system" / "config.dat";
}

std::string SettingsFirstLine(const std::filesystem::path& home) {
  Result<FilePrefix> read = ReadFilePrefix(SettingsPath(home), 4096);
  if (!read) return {};
  const std::string& line = read.value().bytes;
  return line.substr(0, line.find_first_of("\r\n"));
}

}  // namespace lv
