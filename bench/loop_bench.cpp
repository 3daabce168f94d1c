// SPDX-License-Identifier: MIT
// Passes of the headless frame loop with a scene code that calls nothing:
// the cost of the spine itself (messages, dispatch, frame count, sleep step).
#include <benchmark/benchmark.h>

#include "headless/headless.h"
#include "shell/form.h"
#include "loop/main_loop.h"

static void BM_HeadlessEmptyPass(benchmark::State& state) {
  lv::Platform platform;
  lv::InstallHeadless(platform, {});
  lv::Game game(platform);
  game.env.home = "/nonexistent";
  lv::CreateForm(game);
  lv::SetStartupValues(game);
  game.state.Scene = 0;  // no procedure
  lv::MainOptions options;
  lv::LoopState loop;
  for (auto _ : state) {
    lv::RunPass(game, options, loop);
    if (game.state.FrameCount > 2000000000) game.state.FrameCount = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HeadlessEmptyPass);

BENCHMARK_MAIN();
