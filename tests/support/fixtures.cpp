// SPDX-License-Identifier: MIT
#include "support/fixtures.h"

#include <fstream>

namespace lvtest {

// Makes the input files of small test games: a sheet picture, a game text that names it, and the
// bytes of a save file. WriteGame ties the first two together: it builds the text from a GameSpec
// and, when writeSheet is set, sends MakeTestSheet through WriteBmp24 to the name the text gives.
// Cell colours come from TestSheetColor, so a test can ask it for the colour it expects to see
// drawn.
void WriteBmp24(const std::filesystem::path& path, const lv::Surface& s) {
  int w = s.Width(), h = s.Height();
  // BMP rows are padded to a multiple of four bytes: a width of 5 has 15 bytes of pixels and a
  // stride of 16.
  int stride = (w * 3 + 3) & ~3;
  uint32_t dataSize = static_cast<uint32_t>(stride) * h;
  // 14 bytes of file header and 40 of info header come before the pixels. Fields not set below
  // stay zero, which for the compression field means plain RGB.
  std::vector<uint8_t> f(54 + dataSize, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  f[0] = 'B';
  f[1] = 'M';
  put32(2, static_cast<uint32_t>(f.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  f[26] = 1;
  f[28] = 24;
  put32(34, dataSize);
  for (int y = 0; y < h; ++y) {
    // A positive height in the header means bottom-up rows, so y = 0 goes into the last stored
    // row.
    uint8_t* row = &f[54 + static_cast<size_t>(h - 1 - y) * stride];
    for (int x = 0; x < w; ++x) {
      lv::Color c = s.Get(x, y);
      row[x * 3 + 0] = (c >> 16) & 0xFF;  // blue
      row[x * 3 + 1] = (c >> 8) & 0xFF;
      row[x * 3 + 2] = c & 0xFF;
    }
  }
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
}

// Cell 1 gives (77, 101, 133). Every channel stays within 20 to 239 for cells from 0 up.
lv::Color TestSheetColor(int cell) {
  // Distinct, never black or white, and never sharing bits in a way that
  // hides an AND/XOR mistake.
  return lv::Rgb(40 + (cell * 37) % 200, 30 + (cell * 71) % 200, 20 + (cell * 113) % 200);
}

lv::Surface MakeTestSheet() {
  lv::Surface s(800, 288, 0);
  for (int cell = 0; cell <= 10; ++cell) {
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        bool opaque = x >= 8 && x < 24 && y >= 8 && y < 24;
        s.Set(cell * 32 + x, y, opaque ? TestSheetColor(cell) : 0);
        s.Set(cell * 32 + x, 32 + y, opaque ? 0 : 0xFFFFFF);
      }
  }
  for (int cell = 11; cell < 25; ++cell)
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) s.Set(cell * 32 + x, y, TestSheetColor(cell));
  // Starts at 64, just under the sprite and mask rows, so the pictures overwrite no cell.
  for (int y = 64; y < 288; ++y)
    for (int x = 0; x < 448; ++x) s.Set(x, y, x < 224 ? lv::Rgb(10, 20, 30) : lv::Rgb(30, 20, 10));
  return s;
}

// Codes must lie in 0 to 99; a wider one would take three characters and shift the cells after it.
std::string Cells(const std::vector<int>& codes) {
  std::string out;
  for (int c : codes) {
    std::string t = std::to_string(c);
    if (t.size() < 2) t = " " + t;
    out += t;
  }
  return out;
}

std::filesystem::path WriteGame(const std::filesystem::path& dir, const GameSpec& spec, const std::string& fileName) {
  std::filesystem::create_directories(dir);
  int columns = spec.columns;
  // A count given in the spec is written as it stands, even when it disagrees with the rows.
  if (columns < 0) {
    columns = 0;
    for (const auto& r : spec.rows) columns = std::max<int>(columns, static_cast<int>(r.size() / 2));
  }
  std::string text = "\"" + spec.title + "\",\"" + spec.note + "\"," + spec.sheet + "," +
                     std::to_string(spec.timeLimit) + "," + std::to_string(spec.walkPeriod) + "," +
                     std::to_string(spec.rows.size()) + "," + std::to_string(columns) + "," + spec.jump + "," +
                     spec.stomp + "," + spec.clear + "," + spec.miss + "," + spec.music + "\r\n";
  for (const auto& r : spec.rows) text += r + "\r\n";
  text += spec.extras;
  auto path = dir / fileName;
  // Binary mode keeps each "\r\n" as written. The temporary stream closes at the end of this
  // statement, so the file is complete before the path is returned.
  std::ofstream(path, std::ios::binary) << text;
  if (spec.writeSheet) WriteBmp24(dir / spec.sheet, MakeTestSheet());
  return path;
}

// Numbers are 16-bit, low byte first. Title "Test" with x = 300 begins 08 00 04 00, the four title
// bytes, then 02 00 2C 01.
std::string SaveBytes(const std::string& title, int x, int y, int time) {
  std::string out;
  auto put = [&](int v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
  };
  put(8);
  put(static_cast<int>(title.size()));
  out += title;
  for (int v : {x, y, time}) {
    put(2);
    put(v);
  }
  return out;
}

}  // namespace lvtest
