// SPDX-License-Identifier: MIT
// LoadGame of a small level (100 x 20 cells, 512 x 288 sheet) and of the
// largest one (1023 x 1024), in-process on the headless back end. After the
// runs it prints the process's peak resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "content/load_game.h"
#include "headless/headless.h"
#include "shell/form.h"
#include "loop/main_loop.h"
#include "platform/null_platform.h"

namespace {

namespace fs = std::filesystem;

// Builds a bottom-up 24-bit BMP in memory and writes it in one go. Bytes not set below stay zero
// from the string's fill, including the compression field, where zero means plain pixels.
void WriteSheet(const fs::path& path, int w, int h) {
  // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 and takes 16, while 512
  // needs 1536 and gets no padding.
  const int rowBytes = (w * 3 + 3) / 4 * 4;
  const uint32_t size = 54 + static_cast<uint32_t>(rowBytes * h);
  std::string b(size, '\0');
  // Writes the low byte first whatever the host's byte order, as BMP requires: 54 becomes 36 00 00
  // 00 in hex.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  b[26] = 1;
  b[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      size_t at = 54 + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) * 3;
      b[at] = static_cast<char>(x), b[at + 1] = static_cast<char>(y), b[at + 2] = static_cast<char>(x ^ y);
    }
  std::ofstream(path, std::ios::binary) << b;
}

// A level of walls along the bottom, a few hazards, decorations and goals,
// one start, 40 flyers and 80 walkers spread over it.
fs::path WriteLevel(const fs::path& dir, int cols, int rows) {
  fs::create_directories(dir);
  WriteSheet(dir / "sheet.bmp", 512, 288);
  // The row count goes before the column count, the reverse of this function's parameters.
  std::string text = "\"Bench\",\"note\",sheet.bmp,3000,4," + std::to_string(rows) + "," + std::to_string(cols) +
                     ",jump.wav,stomp.wav,clear.wav,miss.wav,null.mid\r\n";
  int flyers = 0, walkers = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      int code = 0;
      // The first match wins, so the bottom row stays solid. The flyer and walker counts are caps:
      // once one is reached, its cells fall through to the later tests. In row 0, column 0 gives
      // 4, column 13 gives 3 and column 17 gives 12.
      if (r == rows - 1) code = 2;
      else if (r == 1 && c == 1) code = 1;
      else if ((r * 7 + c) % 97 == 0 && flyers < 40) code = 4, ++flyers;
      else if ((r * 5 + c) % 61 == 0 && walkers < 80) code = 5, ++walkers;
      else if ((r + c) % 13 == 0) code = 3;
      else if ((r * 3 + c) % 17 == 0) code = 7 + (c % 6);
      // Cells have no separator, so each must be exactly two characters wide: 5 becomes " 5", 12
      // stays "12".
      std::string t = std::to_string(code);
      text += t.size() < 2 ? " " + t : t;
    }
    text += "\r\n";
  }
  text += "16\r\n0,0\r\n";
  fs::path file = dir / "game.lvd";
  // Binary mode keeps the \r\n endings as written; the temporary stream closes with this
  // statement, so the file is complete before its path is returned.
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

const fs::path& BenchDir() {
  // Built on the first call and then kept; the process id keeps simultaneous runs apart.
  static fs::path dir = fs::temp_directory_path() / ("lv-load-bench-" + std::to_string(::getpid()));
  return dir;
}

void LoadLevel(benchmark::State& state, int cols, int rows) {
  const fs::path file = WriteLevel(BenchDir() / (std::to_string(cols) + "x" + std::to_string(rows)), cols, rows);
  lv::Platform platform;
  lv::InstallHeadless(platform, {});
  platform.audio = std::make_unique<lv::NullAudio>();
  lv::Game game(platform);
  game.env.home = BenchDir();
  lv::CreateForm(game);
  lv::SetStartupValues(game);
  // Only this loop is timed. Later iterations load into the same Game, over the level already
  // there.
  for (auto _ : state) {
    lv::LoadGame(game, file.string());
    benchmark::DoNotOptimize(game.state.GameLoaded);
  }
}

void BM_LoadSmallLevel(benchmark::State& state) { LoadLevel(state, 100, 20); }
void BM_LoadLargestLevel(benchmark::State& state) { LoadLevel(state, 1023, 1024); }

// On a shared machine the fastest repetition says most about the code: the
// minimum is reported beside the median.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_LoadSmallLevel)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", Fastest)
    ->ReportAggregatesOnly(true);
// The fixed count stops the library from choosing its own: five repetitions of three loads.
BENCHMARK(BM_LoadLargestLevel)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->ComputeStatistics("min", Fastest)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  rusage usage{};
  // Linux gives ru_maxrss in kB. It is the peak of the whole process, setup included, not of one
  // benchmark.
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak resident memory: %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  std::error_code ec;
  // With an error code, a failed removal doesn't throw.
  fs::remove_all(BenchDir(), ec);
  return 0;
}
