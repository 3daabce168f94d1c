// SPDX-License-Identifier: MIT
#pragma once
// Material of the soak runs, shared by the soak test and the long soak
// target: random key scripts from a seed, and hostile maps written beside a
// copy of the demo sheet. Header-only so the benchmark folder can use it
// without the test support library.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace lvtest::soak {

// Keys a player of these games uses (jump, arrows, pause, save, spare),
// each held for a random stretch; now and then any key code at all, or a
// loss of focus that comes back later.
inline std::string RandomScript(uint32_t seed, int64_t first, int64_t frames) {
  std::mt19937 rng(seed);
  auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
  static const char* kKeys[] = {"Space", "Left", "Right", "Up", "Down", "Q", "R", "X", "Enter", "Escape"};
  static const double kOdds[] = {0.35, 0.25, 0.3, 0.15, 0.15, 0.04, 0.06, 0.03, 0.05, 0.03};
  std::string out = "# random keys, seed ";
  out += std::to_string(seed);
  out += '\n';
  bool unfocused = false;
  for (int64_t f = first; f < first + frames;) {
    if (chance(0.015)) {
      out += std::to_string(f);
      out += unfocused ? " !focus\n" : " !unfocus\n";
      unfocused = !unfocused;
      ++f;
    }
    out += std::to_string(f);
    for (size_t k = 0; k < std::size(kKeys); ++k)
      if (chance(kOdds[k])) {
        out += ' ';
        out += kKeys[k];
      }
    if (chance(0.03)) {
      out += ' ';
      out += std::to_string(std::uniform_int_distribution<int>(1, 254)(rng));
    }
    out += "\n";
    f += std::uniform_int_distribution<int>(1, 40)(rng);
  }
  return out;
}

struct Map {
  std::string name;
  int timeLimit = 400;
  std::vector<std::vector<int>> cells;  // [row][column]
};

inline Map Room(const std::string& name, int w, int h) {
  Map m{name, 400, std::vector<std::vector<int>>(h, std::vector<int>(w, 0))};
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c)
      if (r == 0 || c == 0 || r == h - 1 || c == w - 1) m.cells[r][c] = 2;
  return m;
}

// The maps that push the limits: the most flyers and walkers a game may
// have, a level the hero can leave through holes in its walls, the smallest
// map and the widest one.
inline std::vector<Map> HostileMaps() {
  std::vector<Map> maps;
  {
    Map m = Room("flyers", 40, 12);
    m.cells[9][3] = 1;
    for (int i = 0; i < 50; ++i) m.cells[2 + i % 5][5 + (i / 5) * 3] = 4;
    m.cells[10][20] = 3;
    m.cells[10][37] = 6;
    maps.push_back(m);
  }
  {
    Map m = Room("walkers", 120, 6);
    for (int i = 0; i < 100; ++i) m.cells[4][2 + i] = 5;
    m.cells[3][110] = 1;
    m.cells[4][116] = 6;
    maps.push_back(m);
  }
  {
    Map m = Room("gaps", 20, 10);
    for (int c : {0, 1, 9, 10, 18, 19}) m.cells[0][c] = m.cells[9][c] = 0;
    for (int r : {0, 4, 5, 9}) m.cells[r][0] = m.cells[r][19] = 0;
    m.cells[6][10] = 1;
    m.cells[7][4] = 2;
    m.cells[7][15] = 2;
    maps.push_back(m);
  }
  maps.push_back(Map{"one", 300, {{1}}});
  {
    Map m{"wide", 2000, std::vector<std::vector<int>>(4, std::vector<int>(1023, 0))};
    for (int c = 0; c < 1023; ++c) m.cells[3][c] = c % 97 == 50 ? 3 : 2;
    for (int c = 30; c < 1023; c += 61) m.cells[2][c] = 5;
    for (int c = 45; c < 1023; c += 89) m.cells[1][c] = 4;
    m.cells[2][1] = 1;
    m.cells[2][1021] = 6;
    maps.push_back(m);
  }
  return maps;
}

// Writes DIR/NAME.lvd with the demo sheet beside it; returns its path.
inline std::filesystem::path WriteMap(const std::filesystem::path& dir, const std::filesystem::path& source,
                                      const Map& m) {
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(source / "games/demo/sheet.bmp", dir / "sheet.bmp",
                             std::filesystem::copy_options::overwrite_existing);
  size_t columns = m.cells.empty() ? 0 : m.cells[0].size();
  std::string text = "\"Soak ";
  text += m.name;
  text += "\",\"hostile map\",sheet.bmp,";
  text += std::to_string(m.timeLimit);
  text += ",4,";
  text += std::to_string(m.cells.size());
  text += ",";
  text += std::to_string(columns);
  text += ",jump.wav,stomp.wav,clear.wav,miss.wav,null.mid\r\n";
  for (const auto& row : m.cells) {
    for (int v : row) {
      if (v < 10) text += ' ';
      text += std::to_string(v);
    }
    text += "\r\n";
  }
  auto path = dir / (m.name + ".lvd");
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The bundled games and the hostile maps, as game file paths.
inline std::vector<std::filesystem::path> SoakGames(const std::filesystem::path& dir,
                                                    const std::filesystem::path& source) {
  std::vector<std::filesystem::path> games = {source / "games/demo/demo.lvd", source / "games/sky/sky.lvd",
                                              source / "games/skin/skin.lvd"};
  for (const auto& m : HostileMaps()) games.push_back(WriteMap(dir, source, m));
  return games;
}

}  // namespace lvtest::soak
