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
#include "media/pictures/picture.h"
#include "services/draw.h"
#include "services/sound.h"
#include "shell/cells.h"

namespace lv {

namespace {

// The largest map whose pixel positions fit 16 bits: a 1024th column puts
// the level's width past 32767; a 1025th row puts a cell's y there (a map
// without columns has no cells, so only the row counter's own 16 bits
// bound it).
constexpr int32_t kMaxColumns = 1023;
constexpr int32_t kMaxRowsWithCells = 1024;
constexpr int32_t kMaxRowsWithoutCells = 32767;

// A load is all or nothing: what the load replaces is kept here and put back
// when any step fails, so a failed load leaves the game as it was.
struct Backup {
  explicit Backup(Game& game) : game_(game), map_(std::move(game.state.TileMap)) {
    game.state.TileMap = CellGrid();
    state_ = game.state;
    fill1_ = game.form.Picture1->fillColor;
  }
  // Takes the surface out of the game before a step replaces it.
  template <class S>
  void Keep(S& live, std::optional<S>& slot) {
    if (slot) return;
    const Surface& was = live;
    Color fill = was.fillColor, background = was.background;
    slot = std::move(live);
    live = S();
    Surface& now = live;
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

void ApplyDefaultLook(GameState& s) {
  for (int i = 0; i < 7; ++i) s.Colors[i] = kDefaultColors[static_cast<size_t>(i)];
  s.MaxRun = kDefaultMaxRun;
  s.MaxFall = kDefaultMaxFall;
  s.JumpPower = kDefaultJumpPower;
  s.StompBounce = kDefaultStompBounce;
  s.CursorSound.clear();
  s.DecideSound.clear();
}

// A field that names a file; the check goes through every one of them.
std::string FileName(FieldReader& in, LoadRecord* rec, const char* what) {
  std::string text = in.Text(what);
  if (rec) rec->names.push_back({what, text, in.LineNumber()});
  return text;
}

struct MapSize {
  int32_t rows = 0;
  int16_t cols = 0;
};

// Steps 5 and 6: the header's fields, then the map made at the size it
// gives once the counts are known to fit.
MapSize ReadHeader(GameState& s, FieldReader& in, LoadRecord* rec) {
  s.GameTitle = in.Text("the title");
  // The note names nothing and is never used: it loads whatever its bytes.
  s.GameNote = in.LooseText("the note");
  s.SheetFile = FileName(in, rec, "the sheet file");
  s.TimeLimit = in.Int16("the time limit");
  s.WalkPeriod = in.Int16("the walk period");
  MapSize size;
  size.rows = in.WholeNumber("the row count");
  size.cols = in.Int16("the column count");
  const int32_t rows = size.rows;
  const int16_t cols = size.cols;
  s.JumpSound = FileName(in, rec, "the jump sound");
  s.StompSound = FileName(in, rec, "the stomp sound");
  s.ClearSound = FileName(in, rec, "the clear sound");
  s.MissSound = FileName(in, rec, "the miss sound");
  s.MusicFile = FileName(in, rec, "the music file");
  in.EndLine();  // what the header's last line holds beyond its fields is ignored

  if (rows < 0) in.FailHere("row count " + std::to_string(rows) + " is negative");
  if (cols < 0) in.FailHere("column count " + std::to_string(cols) + " is negative");
  // These maps could never load (their pixel positions overflow 16 bits);
  // refusing them here also keeps a bad count from allocating a huge map.
  if (cols > kMaxColumns)
    in.FailHere("map of " + std::to_string(cols) + " columns is too wide (at most " + std::to_string(kMaxColumns) + ")");
  int32_t maxRows = cols > 0 ? kMaxRowsWithCells : kMaxRowsWithoutCells;
  if (rows > maxRows)
    in.FailHere("map of " + std::to_string(rows) + " rows is too tall (at most " + std::to_string(maxRows) + ")");

  // 6. One spare row and column of zeros beyond the map.
  s.TileMap.Make(rows + 1, cols + 1);
  s.LastRow = rows - 1;
  s.LastCol = static_cast<int16_t>(cols - 1);
  if (rec) rec->columns = cols;
  return size;
}

// Step 7: the map rows. Returns the line number of every row, for errors
// found later at a cell.
std::vector<int32_t> ReadMapRows(GameState& s, FieldReader& in, LoadRecord* rec, MapSize size) {
  const int32_t rows = size.rows;
  const int16_t cols = size.cols;
  std::vector<int32_t> rowLines;
  rowLines.reserve(static_cast<size_t>(rows));
  for (int32_t r = 0; r < rows; ++r) {
    s.TileRow = static_cast<int16_t>(r);
    std::string what = "map row " + std::to_string(r + 1) + " of " + std::to_string(rows);
    // Characters after the last column are ignored, so they need not decode.
    s.MapLine = in.MapLine(what.c_str(), static_cast<size_t>(cols) * 2);
    rowLines.push_back(in.LineNumber());
    if (rec) rec->rows.push_back({in.LineNumber(), s.MapLine});
    MapRow row(s.MapLine);
    for (int32_t c = 0; c < cols; ++c) {
      s.TileCol = static_cast<int16_t>(c);
      try {
        s.TileMap.At(r, c) = row.Cell(c);
      } catch (const LoadError&) {
        throw;
      } catch (const Failure& e) {
        in.FailHere("cell " + std::to_string(c + 1) + ": " + e.what());
      }
    }
  }
  if (rec) {
    rec->mapRead = true;
    rec->map = s.TileMap;
  }
  return rowLines;
}

// Step 8: the marker line that announces the extension block.
void ReadMarker(GameState& s, FieldReader& in, LoadRecord* rec) {
  s.HasExtras = kOff;
  if (in.AtEnd()) return;
  // A line that is longer than "16" is no marker, whatever follows: a game
  // padded with junk (a gigabyte of it) is not read to its end.
  std::string marker = in.LooseLine("the marker line", 64);
  if (rec) rec->marker = LoadRecord::Line{in.LineNumber(), marker};
  if (marker == "16") s.HasExtras = kOn;
}

// The colours, the hero's motion and the menu sounds of a custom look.
void ReadCustomLook(GameState& s, FieldReader& in, LoadRecord* rec) {
  for (int i = 0; i < 7; ++i) {
    std::string what = "colour " + std::to_string(i);
    std::string r = what + " red", g = what + " green", b = what + " blue";
    s.RgbBytes[0] = in.Byte(r.c_str());
    s.RgbBytes[1] = in.Byte(g.c_str());
    s.RgbBytes[2] = in.Byte(b.c_str());
    s.Colors[i] = s.RgbBytes[0] + 256 * s.RgbBytes[1] + 65536 * s.RgbBytes[2];
  }
  s.MaxRun = in.Int16("MaxRun");
  s.MaxFall = in.Int16("MaxFall");
  s.JumpPower = in.Int16("JumpPower");
  s.StompBounce = in.Int16("StompBounce");
  s.CursorSound = FileName(in, rec, "the cursor sound");
  s.DecideSound = FileName(in, rec, "the decide sound");
}

// Menu style 2's skin: its marker, then every part's rectangles; without the
// marker the menus fall back to style 0.
void ReadSkin(GameState& s, FieldReader& in, LoadRecord* rec) {
  s.SkinMarker = in.LooseText("the skin marker");
  if (rec) rec->skinMarker = LoadRecord::Line{in.LineNumber(), s.SkinMarker};
  if (s.SkinMarker != "Skin") {
    s.MenuStyle = 0;
    return;
  }
  static const char* const kNames[6] = {"SrcX", "SrcY", "DstX", "DstY", "Width", "Height"};
  for (int i = 0; i < kSkinPartCount; ++i) {
    int16_t v[6];
    for (int k = 0; k < 6; ++k) {
      std::string what = "skin part " + std::to_string(i) + " " + kNames[k];
      v[k] = in.Int16(what.c_str());
    }
    s.SkinParts[i] = SkinPart{v[0], v[1], v[2], v[3], v[4], v[5]};
  }
}

// Step 9: the extension block, or the default look without one.
void ReadExtensions(GameState& s, FieldReader& in, LoadRecord* rec) {
  if (!s.HasExtras) {
    ApplyDefaultLook(s);
    s.MenuStyle = 0;
    return;
  }
  s.CustomLook = in.Int16("CustomLook");
  s.MenuStyle = in.Int16("MenuStyle");
  if (s.CustomLook == 1)
    ReadCustomLook(s, in, rec);
  else
    ApplyDefaultLook(s);
  if (s.MenuStyle == 2) ReadSkin(s, in, rec);
}

// Steps 5 to 11: the file's text into the game state. Returns the line
// number of every map row, for errors found later at a cell.
std::vector<int32_t> ReadGameFile(Game& game, FieldReader& in, LoadRecord* rec) {
  GameState& s = game.state;
  const MapSize size = ReadHeader(s, in, rec);
  std::vector<int32_t> rowLines = ReadMapRows(s, in, rec, size);
  ReadMarker(s, in, rec);
  ReadExtensions(s, in, rec);
  // 10. The view buffer's fill colour.
  game.form.Picture1->fillColor = static_cast<Color>(s.Colors[6]);
  return rowLines;
}

// Step 13: the sheet, decoded before it replaces the game's.
void LoadSheet(Game& game, Backup& backup, const std::string& file, LoadRecord* rec) {
  GameState& s = game.state;
  std::string sheetName = s.GameFolder + s.SheetFile;
  Surface sheet;
  const std::string sheetPath = ResolveGameFile(sheetName).string();
  try {
    sheet = LoadPicture(sheetPath);
  } catch (const Failure& e) {
    std::string detail = e.what();
    const std::string prefix = sheetPath + ": ";
    if (detail.compare(0, prefix.size(), prefix) == 0) detail.erase(0, prefix.size());
    std::string why = "sheet picture ";
    why += sheetPath;
    why += ": ";
    why += detail;
    if (rec) {
      rec->sheetPath = sheetPath;
      rec->sheetError = detail;
    }
    throw LoadError(file + ": " + why);
  }
  backup.Keep(game.form.Picture3, backup.p3);
  game.form.Picture3 = std::move(sheet);
}

// Steps 14 and 15: the enemy lists emptied, then every cell: its effect
// (the start, a flyer's or a walker's home), then its tile.
void PlaceCells(Game& game, const std::string& file, const std::vector<int32_t>& rowLines) {
  GameState& s = game.state;
  auto failAtLine = [&](int32_t line, const std::string& why) {
    std::string where = file;
    where += ':';
    where += std::to_string(line);
    where += ": ";
    where += why;
    throw LoadError(where);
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
            failAtLine(rowLines[static_cast<size_t>(r)],
                       "cell " + std::to_string(c + 1) + ": more than " + std::to_string(kMaxFlyers) + " flyers");
          s.LastFlyer = Add16(s.LastFlyer, 1);
          s.FlyerAlive[s.LastFlyer] = 1;
          s.FlyerHomeX[s.LastFlyer] = Mul16(s.TileCol, 32);
          s.FlyerHomeY[s.LastFlyer] = Mul16(s.TileRow, 32);
          break;
        case kCellWalker:
          if (s.LastWalker + 1 >= kMaxWalkers)
            failAtLine(rowLines[static_cast<size_t>(r)],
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
void BuildLevel(Game& game, Backup& backup, const std::string& file, const std::vector<int32_t>& rowLines,
                LoadRecord* rec) {
  GameState& s = game.state;
  Form1& form = game.form;

  // 12. The level image and the view buffer.
  int32_t rows = s.LastRow + 1;
  int32_t cols = s.LastCol + 1;
  backup.Keep(form.Picture1, backup.p1);
  backup.Keep(form.Picture2, backup.p2);
  SizeLevelSurfaces(game, Add16(Mul16(cols, 32), 4), Add32(Mul32(rows, 32), 4));

  LoadSheet(game, backup, file, rec);  // 13
  PlaceCells(game, file, rowLines);    // 14, 15
  OpenTune(game);                      // 16

  // 17. The caption.
  game.platform.window->SetCaption(s.GameTitle);

  // 18. The menus' background tile of a loaded game.
  backup.KeepCopy(form.Picture4, backup.p4);
  BitBlt(form.Picture4, 32, 0, 32, 32, form.Picture3, sheet::kTileEmpty * sheet::kCell, 0, RasterOp::SrcCopy);

  // 19.
  s.MenuCursor = 0;
  s.GameLoaded = 1;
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

void Load(Game& game, const std::string& path, LoadRecord* rec) {
  GameState& s = game.state;
  // 1. The path, or the user's choice; a cancelled dialog changes nothing.
  std::string file = path.empty() ? ChooseGameFile(game) : path;
  if (file.empty()) return;

  Backup backup(game);
  std::string shown = file;  // the name in messages
  try {
    s.GameFile = file;
    // 2. A path in double quotes.
    s.GameFile = UnwrapQuotes(s.GameFile);
    shown = s.GameFile;
    if (rec) rec->file = shown;
    // 3. The folder.
    auto folder = GameFolderOf(s.GameFile);
    if (!folder) throw LoadError(shown + ": no folder in the path (write it as ./" + shown + ")");
    s.GameFolder = *folder;
    if (rec) rec->folder = *folder;
    // 4. The file.
    std::vector<int32_t> rowLines;
    try {
      BoundedFile source(ResolveGameFile(s.GameFile), kGameFileLimit);
      FieldReader in(source, game.env.codepage, shown);
      try {
        rowLines = ReadGameFile(game, in, rec);
      } catch (const LoadError&) {
        throw;
      } catch (const FileFailure&) {
        throw;
      } catch (const Failure& e) {
        in.FailHere(e.what());
      }
    } catch (const FileFailure& e) {  // cannot be opened, or a read error
      throw LoadError(shown + ": cannot read the game file: " + e.reason);
    }  // 11. The file is closed.
    BuildLevel(game, backup, shown, rowLines, rec);
  } catch (const Failure& e) {
    backup.Restore();
    if (rec) throw;
    if (dynamic_cast<const LoadError*>(&e))
      game.platform.ReportProblem(e.what());
    else
      game.platform.ReportProblem(shown + ": " + e.what());
    throw;
  }
}

}  // namespace

void LoadGame(Game& game, const std::string& path) { Load(game, path, nullptr); }

void LoadGame(Game& game, const std::string& path, LoadRecord& record) {
  record = LoadRecord();
  record.file = path;
  Load(game, path, &record);
}

}  // namespace lv
