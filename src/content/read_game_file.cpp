// SPDX-License-Identifier: MIT
#include "content/read_game_file.h"

#include <string>

#include "base/checked.h"
#include "base/files.h"
#include "content/load_error.h"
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

std::vector<int32_t> ReadFields(Game& game, FieldReader& in, LoadRecord* rec) {
  GameState& s = game.state;
  const MapSize size = ReadHeader(s, in, rec);
  std::vector<int32_t> rowLines = ReadMapRows(s, in, rec, size);
  ReadMarker(s, in, rec);
  ReadExtensions(s, in, rec);
  // 10. The view buffer's fill colour.
  game.form.Picture1->fillColor = static_cast<Color>(s.Colors[6]);
  return rowLines;
}

}  // namespace

Result<std::vector<int32_t>> ReadGameFile(Game& game, FieldReader& in, LoadRecord* rec) {
  try {
    return ReadFields(game, in, rec);
  } catch (const GameFileDamage& damage) {
    return damage.problem;
  } catch (const Failure& e) {
    // The reading's own arithmetic failed on what the file holds: said at
    // the line it was reading.
    return in.ProblemHere(e.what());
  }
}

}  // namespace lv
