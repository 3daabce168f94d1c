// Whole headless play frames (every step of the frame, drawing and present
// included) on a 200 x 30 map with 50 flyers and 100 walkers, beside the
// memcpy floor of the two view-square copies a frame must make.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "content/load_game.h"
#include "content/stage.h"
#include "platform/headless/headless.h"
#include "platform/text_freetype.h"
#include "shell/form.h"
#include "shell/main_loop.h"

namespace {

class NullText : public lv::TextRenderer {
 public:
  void Print(lv::Surface&, int, int, int, lv::Color, const std::string&) override {}
};

void WriteSheet(const std::filesystem::path& path) {
  const int w = 800, h = 288, row = w * 3;
  std::vector<uint8_t> px(static_cast<size_t>(row) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[static_cast<size_t>(y) * row + x * 3];
      p[0] = static_cast<uint8_t>(x * 7);
      p[1] = static_cast<uint8_t>(y * 5);
      p[2] = static_cast<uint8_t>((x / 32) * 20);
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

void BM_HeadlessPlayFrame(benchmark::State& state) {
  auto dir = std::filesystem::temp_directory_path() / ("lv-play-bench-" + std::to_string(::getpid()));
  auto path = WriteBenchGame(dir);
  lv::Platform platform;
  lv::InstallHeadless(platform, {});
  // The text renderer of a headless run: the time display is part of the
  // frame.
  std::string note;
  platform.text = lv::FreeTypeText::FromFontconfig(note);
  if (!platform.text) platform.text = std::make_unique<NullText>();
  state.counters["font"] = platform.text && note.empty() ? 1 : 0;
  lv::Game game(platform);
  game.env.home = dir;
  game.env.headless = true;
  lv::CreateForm(game);
  lv::SetStartupValues(game);
  lv::LoadGame(game, path.string());
  lv::StartStage(game, 0);
  lv::GameState& s = game.state;
  s.Scene = lv::ScenePlay;
  lv::MainOptions options;
  lv::LoopState loop;
  state.counters["flyers"] = s.LastFlyer + 1;
  state.counters["walkers"] = s.LastWalker + 1;
  for (auto _ : state) {
    lv::RunPass(game, options, loop);
    // Keep the stage going: touches and the clock would end it.
    s.Scene = lv::ScenePlay;
    if (s.TimeLeft < 100) s.TimeLeft = 30000;
    if (s.FrameCount > 2000000000) s.FrameCount = 0;
  }
  state.SetItemsProcessed(state.iterations());
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_HeadlessPlayFrame);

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
