// SPDX-License-Identifier: MIT
// Whole headless play frames (every step of the frame, drawing and present
// included) on a 200 x 30 map with 50 flyers and 100 walkers: plain, traced
// and with every actor crowded into the view; beside the memcpy floor of
// the view-square copies a frame makes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/trace.h"
#include "content/load_game.h"
#include "content/stage.h"
#include "headless/headless.h"
#include "media/text/freetype/text_freetype.h"
#include "shell/form.h"
#include "loop/main_loop.h"
#include "platform/null_platform.h"

namespace {

void WriteSheet(const std::filesystem::path& path) {
  const int w = 800, h = 288, row = w * 3;
  std::vector<uint8_t> px(static_cast<size_t>(row) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[static_cast<size_t>(y) * row + x * 3];
      p[0] = static_cast<uint8_t>(x * 7);
      p[1] = static_cast<uint8_t>(y * 5);
      p[2] = static_cast<uint8_t>((x / 32) * 20);
      // The actors' cells as a game draws them: an opaque shape on black,
      // its mask black there and white around it.
      const int cell = x / 32, cx = x % 32 - 16, cy = y % 32 - 16;
      if (cell <= 10 && y < 64) {
        const bool opaque = cx * cx + cy * cy <= 13 * 13;
        if (y < 32 && !opaque) p[0] = p[1] = p[2] = 0;
        if (y >= 32) p[0] = p[1] = p[2] = opaque ? 0 : 255;
      }
    }
  auto le = [](std::ofstream& o, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) o.put(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  std::ofstream o(path, std::ios::binary);
  o << "BM";
  le(o, 54 + static_cast<uint32_t>(px.size()), 4);
  le(o, 0, 4);
  le(o, 54, 4);
  le(o, 40, 4);
  le(o, w, 4);
  le(o, h, 4);
  le(o, 1, 2);
  le(o, 24, 2);
  le(o, 0, 4);
  le(o, static_cast<uint32_t>(px.size()), 4);
  le(o, 2835, 4);
  le(o, 2835, 4);
  le(o, 0, 4);
  le(o, 0, 4);
  for (int y = h - 1; y >= 0; --y) o.write(reinterpret_cast<const char*>(&px[static_cast<size_t>(y) * row]), row);
}

// Walled all round, a floor every fifth row, 50 flyer and 100 walker cells.
std::filesystem::path WriteBenchGame(const std::filesystem::path& dir) {
  const int cols = 200, rows = 30;
  std::vector<std::vector<int>> m(rows, std::vector<int>(cols, 0));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      if (r == 0 || c == 0 || r == rows - 1 || c == cols - 1 || (r % 5 == 0 && c % 13 != 0)) m[r][c] = 2;
  int flyers = 0, walkers = 0;
  for (int r = 1; r < rows - 1 && walkers < 100; ++r)
    for (int c = 3; c < cols - 3 && walkers < 100; c += 8)
      if (r % 5 == 4 && m[r][c] == 0) m[r][c] = 5, ++walkers;
  for (int r = 2; r < rows - 1 && flyers < 50; r += 5)
    for (int c = 7; c < cols - 3 && flyers < 50; c += 19)
      if (m[r][c] == 0) m[r][c] = 4, ++flyers;
  m[24][100] = 1;
  std::string text = "\"Bench\",\"note\",sheet.bmp,30000,4," + std::to_string(rows) + "," + std::to_string(cols) +
                     ",j.wav,s.wav,c.wav,m.wav,null.mid\r\n";
  for (auto& row : m) {
    for (int v : row) {
      std::string t = std::to_string(v);
      if (t.size() < 2) t.insert(t.begin(), ' ');
      text += t;
    }
    text += "\r\n";
  }
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "bench.lvd", std::ios::binary) << text;
  WriteSheet(dir / "sheet.bmp");
  return dir / "bench.lvd";
}

// A headless session's game on the bench map, at the stage's start, run
// pass by pass the way a headless run does (the session observer included).
struct BenchSession {
  explicit BenchSession(benchmark::State& state, const char* traceFile = nullptr)
      : dir(std::filesystem::temp_directory_path() / ("lv-play-bench-" + std::to_string(::getpid()))),
        game(platform) {
    auto path = WriteBenchGame(dir);
    observer.headless = lv::InstallHeadless(platform, {});
    // The text renderer of a headless run: the time display is part of the
    // frame.
    auto font = lv::FreeTypeText::FromFontconfig();
    if (font) platform.text = std::move(font.value().text);
    else platform.text = std::make_unique<lv::NullText>();
    state.counters["font"] = font && !font.value().warning ? 1 : 0;
    if (traceFile) {
      platform.logEnabled = true;
      observer.trace = std::fopen(traceFile, "w");
      // As the player opens its trace file.
      if (observer.trace) std::setvbuf(observer.trace, nullptr, _IOFBF, size_t{1} << 16);
    }
    game.env.home = dir;
    game.env.headless = true;
    lv::CreateForm(game);
    lv::SetStartupValues(game);
    lv::LoadGame(game, path.string());
    lv::StartStage(game, 0);
    game.state.Scene = lv::ScenePlay;
    options.observer = &observer;
  }
  ~BenchSession() {
    if (observer.trace) std::fclose(observer.trace);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  void Pass() {
    lv::GameState& s = game.state;
    lv::RunPass(game, options, loop);
    // Keep the stage going: touches and the clock would end it.
    s.Scene = lv::ScenePlay;
    if (s.TimeLeft < 100) s.TimeLeft = 30000;
    if (s.FrameCount > 2000000000) s.FrameCount = 0;
  }
  // Actors whose square meets the view square.
  int InView() const {
    const lv::GameState& s = game.state;
    const int vx = s.PlayerX - 96, vy = s.PlayerY - 96;
    auto meets = [&](int x, int y) { return x + 32 > vx && x < vx + 224 && y + 32 > vy && y < vy + 224; };
    int n = 1;  // the hero
    for (int i = 0; i <= s.LastFlyer; ++i) n += s.FlyerAlive[i] == 1 && meets(s.FlyerX[i], s.FlyerY[i]);
    for (int i = 0; i <= s.LastWalker; ++i)
      n += (s.WalkerState[i] == 1 || s.WalkerState[i] == 2) && meets(s.WalkerX[i], s.WalkerY[i]);
    return n;
  }

  std::filesystem::path dir;
  lv::Platform platform;
  lv::Game game;
  lv::SessionObserver observer;
  lv::MainOptions options;
  lv::LoopState loop;
};

void BM_HeadlessPlayFrame(benchmark::State& state) {
  BenchSession b(state);
  lv::GameState& s = b.game.state;
  state.counters["flyers"] = s.LastFlyer + 1;
  state.counters["walkers"] = s.LastWalker + 1;
  for (auto _ : state) b.Pass();
  state.counters["in_view"] = b.InView();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HeadlessPlayFrame);

// The same frames with --trace: the line built and written to a file.
void BM_TracedPlayFrame(benchmark::State& state) {
  const std::string file = (std::filesystem::temp_directory_path() /
                            ("lv-play-bench-trace-" + std::to_string(::getpid()) + ".jsonl")).string();
  {
    BenchSession b(state, file.c_str());
    for (auto _ : state) b.Pass();
    state.counters["in_view"] = b.InView();
    state.counters["line_bytes"] =
        static_cast<double>(std::ftell(b.observer.trace)) / static_cast<double>(state.iterations());
  }
  std::remove(file.c_str());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TracedPlayFrame);

// One trace line alone, as the session writes it after a pass: built and
// written to the file.
void BM_TraceLine(benchmark::State& state) {
  const std::string file = (std::filesystem::temp_directory_path() /
                            ("lv-play-bench-line-" + std::to_string(::getpid()) + ".jsonl")).string();
  {
    BenchSession b(state, file.c_str());
    b.Pass();
    const long start = std::ftell(b.observer.trace);
    for (auto _ : state) b.observer.EndPass(b.game, 3, std::nullopt);
    state.counters["line_bytes"] = static_cast<double>(std::ftell(b.observer.trace) - start) /
                                   static_cast<double>(state.iterations());
    state.counters["actors"] = b.game.state.LastFlyer + b.game.state.LastWalker + 3;
  }
  std::remove(file.c_str());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TraceLine);

// The write alone: lines of the same size, already built, written to a file
// the way the session writes them. What a trace line costs beyond this is
// the building.
void BM_TraceWriteFloor(benchmark::State& state) {
  const std::string file = (std::filesystem::temp_directory_path() /
                            ("lv-play-bench-floor-" + std::to_string(::getpid()) + ".jsonl")).string();
  std::string line;
  {
    BenchSession b(state);
    line = lv::TraceLine(b.game, 3, std::nullopt) + '\n';
  }
  FILE* f = std::fopen(file.c_str(), "w");
  if (!f) {
    state.SkipWithError("cannot open the file");
    return;
  }
  std::setvbuf(f, nullptr, _IOFBF, size_t{1} << 16);  // as the player opens its trace file
  for (auto _ : state) std::fwrite(line.data(), 1, line.size(), f);
  std::fclose(f);
  std::remove(file.c_str());
  state.counters["line_bytes"] = static_cast<double>(line.size());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TraceWriteFloor);

// A crowded view: every flyer and walker the lists hold, placed in the view
// square around the hero (clear of him) before each frame.
void BM_CrowdedViewFrame(benchmark::State& state) {
  BenchSession b(state);
  lv::GameState& s = b.game.state;
  std::vector<std::pair<int16_t, int16_t>> spots;
  for (int y = -96; y < 128 && spots.size() < 150; y += 14)
    for (int x = -96; x < 128 && spots.size() < 150; x += 21)
      if (x < -40 || x > 40 || y < -40 || y > 40) spots.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y)});
  auto place = [&] {
    size_t k = 0;
    for (int i = 0; i <= s.LastFlyer; ++i, ++k) {
      s.FlyerAlive[i] = 1;
      s.FlyerX[i] = static_cast<int16_t>(s.PlayerX + spots[k % spots.size()].first);
      s.FlyerY[i] = static_cast<int16_t>(s.PlayerY + spots[k % spots.size()].second);
    }
    for (int i = 0; i <= s.LastWalker; ++i, ++k) {
      s.WalkerState[i] = 1;
      s.WalkerX[i] = static_cast<int16_t>(s.PlayerX + spots[k % spots.size()].first);
      s.WalkerY[i] = static_cast<int16_t>(s.PlayerY + spots[k % spots.size()].second);
    }
  };
  place();
  int inView = 0;
  for (auto _ : state) {
    place();
    b.Pass();
    inView = b.InView();
  }
  state.counters["in_view"] = inView;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CrowdedViewFrame);

// The floor: a frame restores the 224 x 224 view square and copies it to the
// window, two copies of 224 x 224 32-bit pixels.
void BM_ViewSquareMemcpyFloor(benchmark::State& state) {
  std::vector<uint32_t> a(224 * 224, 1), b(224 * 224), c(224 * 224);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * 4);
    std::memcpy(c.data(), b.data(), b.size() * 4);
    benchmark::DoNotOptimize(c.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ViewSquareMemcpyFloor);

}  // namespace

BENCHMARK_MAIN();
