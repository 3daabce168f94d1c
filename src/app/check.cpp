// SPDX-License-Identifier: MIT
#include "app/check.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "base/files.h"
#include "base/paths.h"
#include "base/report.h"
#include "content/field_reader.h"
#include "content/load_error.h"
#include "content/load_game.h"
#include "media/music/mci.h"
#include "media/music/midi.h"
#include "media/sound/wave.h"
#include "media/pictures/picture.h"
#include "platform/null_platform.h"
#include "services/draw.h"
#include "shell/form.h"
#include "shell/game.h"

namespace lv {

namespace {

namespace fs = std::filesystem;

struct Problem {
  std::string path;
  int32_t line = 0;  // 0: none applies
  bool error = false;
  std::string what;
};

class Report {
 public:
  explicit Report(std::string gameFile) : gameFile_(std::move(gameFile)) {}
  void Error(const std::string& path, int32_t line, const std::string& what) { Add({path, line, true, what}); }
  void Warning(const std::string& path, int32_t line, const std::string& what) { Add({path, line, false, what}); }
  const std::string& GameFile() const { return gameFile_; }

  // The game file's problems first, in line order (those without a line
  // last), then the named files' own, in the order they were found.
  int Print(FILE* out) {
    std::stable_sort(problems_.begin(), problems_.end(), [&](const Problem& a, const Problem& b) {
      return Key(a) < Key(b);
    });
    bool error = false;
    std::set<std::string> printed;  // a file named twice has its own faults once
    for (const Problem& p : problems_) {
      std::string text = p.path;
      if (p.line > 0) {
        text += ':';
        text += std::to_string(p.line);
      }
      text += p.error ? ": error: " : ": warning: ";
      text += p.what;
      if (!printed.insert(text).second) continue;
      std::fprintf(out, "%s\n", text.c_str());
      error = error || p.error;
    }
    std::fflush(out);
    return error ? 1 : 0;
  }

 private:
  void Add(Problem p) { problems_.push_back(std::move(p)); }
  int64_t Key(const Problem& p) const {
    if (p.path != gameFile_) return INT64_MAX;
    return p.line > 0 ? p.line : INT32_MAX;
  }
  std::string gameFile_;
  std::vector<Problem> problems_;
};

// Where a named file lies: the path as written ("\" read as "/"), or the
// one a lookup without regard to letter case finds, as the loader does.
struct Located {
  std::string path;
  bool exists = false;
  bool caseDiffers = false;
};

bool IsThere(const std::string& p) {
  std::error_code ec;
  return fs::exists(fs::path(p), ec);
}

Located Locate(const std::string& folder, const std::string& name) {
  std::string written = folder + name;
  std::string slashed = written;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  if (IsThere(written)) return {written, true, false};
  if (IsThere(slashed)) return {slashed, true, false};
  std::string found = ResolveGameFile(written).string();
  if (IsThere(found)) return {found, true, true};
  return {slashed, false, false};
}

// Finds the named file and reports what is wrong with its name; true when
// there is a file to look into.
// An empty name is an error where the game cannot do without the file.
bool CheckName(Report& report, const std::string& folder, const LoadRecord::Name& n, Located& at,
               bool needed = false) {
  const std::string& game = report.GameFile();
  if (n.name.empty()) {
    if (needed)
      report.Error(game, n.line, n.what + " names no file");
    else
      report.Warning(game, n.line, n.what + " names no file");
    return false;
  }
  at = Locate(folder, n.name);
  if (!at.exists) {
    report.Error(game, n.line, n.what + " " + at.path + " is missing");
    return false;
  }
  if (at.caseDiffers)
    report.Warning(game, n.line, n.what + " \"" + n.name + "\" is found only as " + at.path + " (letter case differs)");
  return true;
}

// The file's bytes as the player reads them, or nothing with the error
// reported: one that cannot be read, or one past the player's bound.
std::optional<std::string> ReadNamed(Report& report, const std::string& path, size_t limit, const char* kind) {
  Result<FilePrefix> file = ReadFilePrefix(path, limit);
  if (!file)
    report.Error(path, 0, "cannot read the file: " + file.problem().reason);
  else if (file.value().truncated)
    report.Error(path, 0, std::string("larger than ") + SizeText(limit) + ", the most of " + kind + " that is read");
  else
    return std::move(file.value().bytes);
  return std::nullopt;
}

void CheckWave(Report& report, const std::string& folder, const LoadRecord::Name& n) {
  Located at;
  if (!CheckName(report, folder, n, at)) return;
  std::optional<std::string> bytes = ReadNamed(report, at.path, kWaveLimit, "a wave");
  if (!bytes) return;
  if (auto fault = WaveFault(*bytes))
    report.Error(at.path, 0, *fault);
  else if (WaveMixerBytes(*bytes) > kWaveMixerLimit)
    report.Error(at.path, 0, WaveTooLongText());
}

void CheckTune(Report& report, const std::string& folder, const LoadRecord::Name& n) {
  if (NamesNoTune(n.name)) return;
  Located at;
  if (!CheckName(report, folder, n, at)) return;
  const std::string sent = folder + n.name;  // as the open command names it
  if (sent.find('"') != std::string::npos) report.Warning(report.GameFile(), n.line, TuneQuoteProblem(sent));
  std::optional<std::string> bytes = ReadNamed(report, at.path, kTuneLimit, "a tune");
  if (!bytes) return;
  Result<MidiSong> read = ParseMidi(*bytes);
  if (!read) {
    report.Error(at.path, 0, read.problem().reason);
    return;
  }
  const MidiSong& song = read.value();
  if (!song.damage.empty())
    report.Warning(at.path, 0, "damaged MIDI file (" + song.damage + "): it plays up to the damage");
  if (auto burst = TuneBurstFault(song)) report.Error(at.path, 0, *burst + "; the game plays without its tune");
  if (song.LengthMs() > INT32_MAX)
    report.Error(report.GameFile(), n.line, TuneLengthProblem(sent, static_cast<double>(song.LengthMs())));
}

// A sprite pixel that is not black where its mask is white is XORed into
// whatever lies behind the actor.
void CheckMasks(Report& report, const std::string& sheetPath, const Surface& sheet) {
  constexpr Color kWhite = 0xFFFFFF;
  for (int cell = 0; cell <= sheet::kWalkerStomped; ++cell) {
    int count = 0, firstX = 0, firstY = 0;
    for (int y = 0; y < sheet::kCell; ++y) {
      for (int x = cell * sheet::kCell; x < (cell + 1) * sheet::kCell; ++x) {
        if (sheet.Get(x, sheet::kMaskY + y) != kWhite || sheet.Get(x, y) == 0) continue;
        if (count++ == 0) {
          firstX = x;
          firstY = y;
        }
      }
    }
    if (count > 0)
      report.Warning(sheetPath, 0,
                     "sheet cell " + std::to_string(cell) + ": " + std::to_string(count) +
                         (count == 1 ? " sprite pixel is" : " sprite pixels are") +
                         " not black where the mask is white (the first at " + std::to_string(firstX) + ", " +
                         std::to_string(firstY) + "): it tints the background");
  }
}

void CheckSheet(Report& report, const std::string& folder, const LoadRecord::Name& n, const Surface* loaded) {
  Located at;
  if (!CheckName(report, folder, n, at, true)) return;
  if (loaded) {
    CheckMasks(report, at.path, *loaded);
    return;
  }
  Result<Surface> sheet = ReadPicture(at.path);
  if (sheet)
    CheckMasks(report, at.path, sheet.value());
  else
    report.Error(at.path, 0, sheet.problem().reason);
}


void CheckMap(Report& report, const LoadRecord& rec) {
  const std::string& game = report.GameFile();
  const size_t wanted = static_cast<size_t>(rec.columns) * 2;
  for (const LoadRecord::Line& row : rec.rows) {
    size_t length = MapRow(row.text).Characters();
    if (length == wanted) continue;
    std::string what = "map row of " + std::to_string(length) + " characters is ";
    what += length < wanted ? "shorter" : "longer";
    what += " than its " + std::to_string(rec.columns) + " columns (" + std::to_string(wanted) + " characters)";
    what += length < wanted ? ": the missing cells are empty" : ": the rest is ignored";
    report.Warning(game, row.line, what);
  }
  if (!rec.mapRead) return;  // the rest of the map is unknown
  bool start = false, goal = false;
  for (int32_t r = 0; r + 1 < rec.map.Rows(); ++r)
    for (int32_t c = 0; c + 1 < rec.map.Cols(); ++c) {
      int16_t code = rec.map.At(r, c);
      start = start || code == 1;
      goal = goal || code == 6;
    }
  if (!start) report.Warning(game, 0, "the map has no start cell (1)");
  if (!goal) report.Warning(game, 0, "the map has no goal cell (6)");
}

// A line quoted in a message: a long one (a map row, say) only begins.
// Appends rather than uses operator+: GCC 12 sees a false overlap in
// `"\"" + text` once it inlines this into the check.
std::string Quote(const std::string& text) {
  constexpr size_t kShown = 20;
  std::string quoted(1, '"');
  if (text.size() <= kShown) return quoted.append(text).append(1, '"');
  size_t cut = kShown;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole characters
  return quoted.append(text, 0, cut).append("...\"");
}

void CheckMarkers(Report& report, const LoadRecord& rec) {
  const std::string& game = report.GameFile();
  if (rec.marker && rec.marker->text != "16" &&
      rec.marker->text.find_first_not_of(" \t") != std::string::npos)
    report.Warning(game, rec.marker->line,
                   Quote(rec.marker->text) + " after the map is not the marker line \"16\": no extension block is read");
  if (rec.skinMarker && rec.skinMarker->text != "Skin")
    report.Warning(game, rec.skinMarker->line,
                   "skin marker " + Quote(rec.skinMarker->text) + " is not \"Skin\": menu style 0 is used instead");
}

}  // namespace

int CheckGame(const std::string& path, const std::string& codepage, FILE* out) {
  Platform platform;
  // The load runs against the null back end: nothing is shown and nothing
  // is asked.
  platform.window = std::make_unique<NullWindow>();
  platform.audio = std::make_unique<NullAudio>();
  platform.dialogs = std::make_unique<NullDialogs>();
  Game game(platform);
  game.env.codepage = codepage;
  CreateForm(game);
  game.state.MusicOn = kOff;  // the tune is read below, never opened

  // A bare file name is a file in the current folder here: what is checked
  // is the game, not how a command line names it.
  std::string file = path;
  if (!GameFolderOf(UnwrapQuotes(file))) file = "./" + UnwrapQuotes(file);

  std::optional<RecordedLoad> recorded;
  try {
    recorded = LoadGameRecorded(game, file);
  } catch (const std::exception& e) {
    std::fprintf(out, "%s: error: %s\n", file.c_str(), e.what());
    std::fflush(out);
    return 1;
  }
  const LoadRecord& rec = recorded->record;
  const bool loaded = recorded->loaded.ok();

  Report report(rec.file);
  // The sheet's own faults are reported below, from the sheet itself; the
  // load's problems name the game file and, where one applies, the line.
  if (!loaded && !rec.sheetError) report.Error(rec.file, recorded->loaded.problem().line, recorded->loaded.problem().reason);
  CheckMap(report, rec);
  CheckMarkers(report, rec);
  bool menuSounds = true;
  for (const LoadRecord::Name& n : rec.names) {
    if (n.what == "the sheet file") {
      CheckSheet(report, rec.folder, n, loaded ? &game.form.Picture3 : nullptr);
    } else if (n.what == "the music file") {
      CheckTune(report, rec.folder, n);
    } else if (n.what == "the cursor sound" || n.what == "the decide sound") {
      // Without a cursor sound the menus play none.
      if (n.what == "the cursor sound" && n.name.empty()) menuSounds = false;
      if (menuSounds) CheckWave(report, rec.folder, n);
    } else {
      CheckWave(report, rec.folder, n);
    }
  }
  return report.Print(out);
}

int CheckGames(const std::vector<std::string>& paths, const std::string& codepage, FILE* out) {
  int status = 0;
  for (const std::string& path : paths) status = std::max(status, CheckGame(path, codepage, out));
  return status;
}

}  // namespace lv
