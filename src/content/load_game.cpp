// SPDX-License-Identifier: MIT
#include "content/load_game.h"

#include <climits>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/checked.h"
#include "base/files.h"
#include "base/paths.h"
#include "base/report.h"
#include "content/field_reader.h"
#include "content/load_error.h"
#include "content/read_game_file.h"
#include "media/pictures/picture.h"
#include "services/draw.h"
#include "services/sound.h"
#include "shell/cells.h"

namespace lv {

namespace {

// A load is all or nothing: what the load replaces is kept here and put back
// when any step fails, so a failed load leaves the game as it was.
struct Backup {
  explicit Backup(Game& game) : game_(game), map_(std::move(game.state.TileMap)) {
    game.state.TileMap = CellGrid();
    state_ = game.state;
    fill1_ = game.form.Picture1->fillColor;
  }
  // Whatever ends the load before Commit, a problem or a Failure, puts the
  // game back.
  ~Backup() {
    if (!committed_) Restore();
  }
  Backup(const Backup&) = delete;
  Backup& operator=(const Backup&) = delete;
  void Commit() { committed_ = true; }
  // Takes the surface out of the game before a step replaces it.
  template <class S>
  void Keep(S& live, std::optional<S>& slot) {
    if (slot) return;
    const Canvas& was = live;
    Color fill = was.fillColor, background = was.background;
    slot = std::move(live);
    live = S();
    Canvas& now = live;
    now.fillColor = fill;
    now.background = background;
  }
  void KeepCopy(Surface& live, std::optional<Surface>& slot) {
    if (!slot) slot = live;
  }
  void Restore() {
    game_.state = std::move(state_);
    game_.state.TileMap = std::move(map_);
    if (p1) game_.form.Picture1 = std::move(*p1);
    if (p2) game_.form.Picture2 = std::move(*p2);
    if (p3) game_.form.Picture3 = std::move(*p3);
    if (p4) game_.form.Picture4 = std::move(*p4);
    game_.form.Picture1->fillColor = fill1_;
  }

  Game& game_;
  bool committed_ = false;
  CellGrid map_;
  GameState state_;
  Color fill1_ = 0;
  std::optional<decltype(Form1::Picture1)> p1;
  std::optional<decltype(Form1::Picture2)> p2;
  std::optional<Surface> p3, p4;
};

// A tune's length in whole milliseconds, as the 32-bit member holds it.
int32_t TuneLength(const std::string& tune, double replyMs) {
  if (replyMs > INT32_MAX) Fail(TuneLengthProblem(tune, replyMs));
  return ToInt32(replyMs);
}

// Step 13: the sheet, decoded before it replaces the game's.
Status LoadSheet(Game& game, Backup& backup, const std::string& file, LoadRecord* rec) {
  GameState& s = game.state;
  std::string sheetName = s.GameFolder + s.SheetFile;
  const std::string sheetPath = ResolveGameFile(sheetName).string();
  Result<Surface> sheet = ReadPicture(sheetPath);
  if (!sheet) {
    const std::string& detail = sheet.problem().reason;
    std::string why = "sheet picture ";
    why += sheetPath;
    why += ": ";
    why += detail;
    if (rec) {
      rec->sheetPath = sheetPath;
      rec->sheetError = detail;
    }
    return FileProblem{file, why};
  }
  backup.Keep(game.form.Picture3, backup.p3);
  game.form.Picture3 = std::move(sheet.value());
  return Ok();
}

// Steps 14 and 15: the enemy lists emptied, then every cell: its effect
// (the start, a flyer's or a walker's home), then its tile.
Status PlaceCells(Game& game, const std::string& file, const std::vector<int32_t>& rowLines) {
  GameState& s = game.state;
  auto atLine = [&](int32_t line, const std::string& why) {
    FileProblem problem{file, why};
    problem.line = line;
    return problem;
  };
  s.FlyerAlive.Fill(0);
  s.WalkerState.Fill(0);
  s.LastFlyer = -1;
  s.LastWalker = -1;

  const int32_t rows = s.LastRow + 1;
  const int32_t cols = s.LastCol + 1;
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < cols; ++c) {
      s.TileRow = static_cast<int16_t>(r);
      s.TileCol = static_cast<int16_t>(c);
      int16_t code = s.TileMap.At(r, c);
      switch (code) {
        case kCellStart:
          s.StartX = Mul16(s.TileCol, 32);
          s.StartY = Mul16(s.TileRow, 32);
          break;
        case kCellFlyer:
          if (s.LastFlyer + 1 >= kMaxFlyers)
            return atLine(rowLines[static_cast<size_t>(r)],
                          "cell " + std::to_string(c + 1) + ": more than " + std::to_string(kMaxFlyers) + " flyers");
          s.LastFlyer = Add16(s.LastFlyer, 1);
          s.FlyerAlive[s.LastFlyer] = 1;
          s.FlyerHomeX[s.LastFlyer] = Mul16(s.TileCol, 32);
          s.FlyerHomeY[s.LastFlyer] = Mul16(s.TileRow, 32);
          break;
        case kCellWalker:
          if (s.LastWalker + 1 >= kMaxWalkers)
            return atLine(rowLines[static_cast<size_t>(r)],
                          "cell " + std::to_string(c + 1) + ": more than " + std::to_string(kMaxWalkers) + " walkers");
          s.LastWalker = Add16(s.LastWalker, 1);
          s.WalkerState[s.LastWalker] = 1;
          s.WalkerHomeX[s.LastWalker] = static_cast<float>(Mul16(s.TileCol, 32));
          s.WalkerHomeY[s.LastWalker] = static_cast<float>(Mul16(s.TileRow, 32));
          break;
        default:
          break;
      }
      DrawMapTile(game, SheetCellForCode(code));
    }
  }
  return Ok();
}

// Step 16: the tune opened and measured, unless the game names none or the
// music is off.
void OpenTune(Game& game) {
  GameState& s = game.state;
  if (NamesNoTune(s.MusicFile)) {
    s.MusicReady = kOff;
    return;
  }
  s.MusicFile = s.GameFolder + s.MusicFile;
  if (!s.MusicOn) {
    s.MusicReady = kOff;
    return;
  }
  if (s.GameLoaded == 1) CloseMusic(game);
  s.MusicReady = kOn;
  // The command string cannot carry a quote inside its quoted path: the
  // open then fails and the game plays without its tune. The commands go
  // as they are; the player is told why once.
  if (s.MusicFile.find('"') != std::string::npos) ReportLine(TuneQuoteProblem(s.MusicFile));
  std::string open = "open \"";
  open += s.MusicFile;
  open += "\" alias MIDIFILE";
  SendMci(game, open);
  SendMci(game, "set MIDIFILE time format milliseconds");
  SendMci(game, "status MIDIFILE length");
  s.MusicLength = TuneLength(s.MusicFile, MciReplyNumber(game));
}

// Steps 12 to 19, after the file is read and closed.
Status BuildLevel(Game& game, Backup& backup, const std::string& file, const std::vector<int32_t>& rowLines,
                  LoadRecord* rec) {
  GameState& s = game.state;
  Form1& form = game.form;

  // 12. The level image and the view buffer.
  int32_t rows = s.LastRow + 1;
  int32_t cols = s.LastCol + 1;
  backup.Keep(form.Picture1, backup.p1);
  backup.Keep(form.Picture2, backup.p2);
  SizeLevelSurfaces(game, Add16(Mul16(cols, 32), 4), Add32(Mul32(rows, 32), 4));

  if (Status sheet = LoadSheet(game, backup, file, rec); !sheet) return sheet;  // 13
  if (Status cells = PlaceCells(game, file, rowLines); !cells) return cells;    // 14, 15
  OpenTune(game);                                                                // 16

  // 17. The caption.
  game.platform.window->SetCaption(s.GameTitle);

  // 18. The menus' background tile of a loaded game.
  backup.KeepCopy(form.Picture4, backup.p4);
  BitBlt(form.Picture4, 32, 0, 32, 32, form.Picture3, sheet::kTileEmpty * sheet::kCell, 0, RasterOp::SrcCopy);

  // 19.
  s.MenuCursor = 0;
  s.GameLoaded = 1;
  return Ok();
}

}  // namespace

std::string TuneLengthProblem(const std::string& tunePath, double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", ms);
  return "the tune " + tunePath + " lasts " + text + " ms, longer than the " + std::to_string(INT32_MAX) +
         " ms (about 24.8 days) that a tune's length may be";
}

std::string TuneQuoteProblem(const std::string& tunePath) {
  return "the tune " + tunePath +
         " cannot be played: its path holds a \", which the MCI command strings cannot carry";
}

bool NamesNoTune(const std::string& musicFile) { return SameIgnoringAsciiCase(musicFile, "null.mid"); }

std::string ChooseGameFile(Game& game) {
  return game.platform.dialogs->OpenFile("ゲームを開く", "Leapvistaゲーム(*.lvd)", "*.lvd");
}

namespace {

// Step 4 to 11: the file, read and closed.
Result<std::vector<int32_t>> ReadTheFile(Game& game, const std::string& shown, LoadRecord* rec) {
  Result<std::unique_ptr<BoundedFile>> source = BoundedFile::Open(ResolveGameFile(game.state.GameFile), kGameFileLimit);
  if (!source) return FileProblem{shown, "cannot read the game file: " + source.problem().reason};
  try {
    FieldReader in(*source.value(), game.env.codepage, shown);
    return ReadGameFile(game, in, rec);
  } catch (const GameFileDamage& damage) {  // a code page the reader does not know
    return damage.problem;
  }
}

// Steps 2 to 19 on a chosen file, all or nothing: a problem of the file
// comes back, a fault of the steps themselves is a Failure; either way the
// game is as it was.
Status Load(Game& game, const std::string& file, LoadRecord* rec) {
  GameState& s = game.state;
  Backup backup(game);
  s.GameFile = file;
  // 2. A path in double quotes.
  s.GameFile = UnwrapQuotes(s.GameFile);
  const std::string shown = s.GameFile;  // the name in messages
  if (rec) rec->file = shown;
  // 3. The folder.
  auto folder = GameFolderOf(s.GameFile);
  if (!folder) return FileProblem{shown, "no folder in the path (write it as ./" + shown + ")"};
  s.GameFolder = *folder;
  if (rec) rec->folder = *folder;
  // 4 to 11.
  Result<std::vector<int32_t>> rowLines = ReadTheFile(game, shown, rec);
  if (!rowLines) return rowLines.problem();
  if (Status built = BuildLevel(game, backup, shown, rowLines.value(), rec); !built) return built;
  backup.Commit();
  return Ok();
}

}  // namespace

void LoadGame(Game& game, const std::string& path) {
  // 1. The path, or the user's choice; a cancelled dialog changes nothing.
  const std::string file = path.empty() ? ChooseGameFile(game) : path;
  if (file.empty()) return;
  std::optional<Status> loaded;
  try {
    loaded = Load(game, file, nullptr);
  } catch (const Failure& e) {
    // A fault of the load's own steps: the player is told which game.
    game.platform.ReportProblem(UnwrapQuotes(file) + ": " + e.what());
    throw;
  }
  if (*loaded) return;
  // The player is told; the step that asked for the load ends there.
  const std::string line = loaded->problem().Line();
  game.platform.ReportProblem(line);
  Fail(line);
}

RecordedLoad LoadGameRecorded(Game& game, const std::string& path) {
  RecordedLoad out;
  out.record.file = path;
  const std::string file = path.empty() ? ChooseGameFile(game) : path;
  if (file.empty()) return out;
  try {
    out.loaded = Load(game, file, &out.record);
  } catch (const Failure& e) {
    // The check plays nothing: a fault of the load's steps is one more
    // thing to report about the game, with what was recorded before it.
    out.loaded = FileProblem{out.record.file, e.what()};
  }
  return out;
}

}  // namespace lv
