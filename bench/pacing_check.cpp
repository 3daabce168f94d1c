// SPDX-License-Identifier: MIT
// Desktop pacing: runs the real window for 400 passes and prints how long
// the sleep step slept, how long a pass's own work took and the period.
// Needs a display (Xvfb will do).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "desktop/desktop.h"
#include "services/draw.h"
#include "shell/form.h"
#include "loop/main_loop.h"

namespace {

using Clock = std::chrono::steady_clock;

// Stamps the start and end of each pass that RunPass drives; main then turns the two lists into
// gaps. Begin to end of one pass is work, end to the next begin is the sleep step, and begin to
// begin is the period. The exit status rests on median work and mean period.
class Timing : public lv::PassObserver {
 public:
  std::vector<Clock::time_point> begin, end;
  void BeginPass(lv::Game&) override { begin.push_back(Clock::now()); }
  void EndPass(lv::Game& game, int, const std::optional<std::string>&) override {
    // A present every pass, as every scene does.
    lv::PresentMenu(game);
    // Stamped after the present, so its cost counts as work and not as sleep.
    end.push_back(Clock::now());
  }
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // Needs a non-empty list; an even count gives the upper middle, so 1, 2, 3, 4 gives 3.
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  lv::Platform platform;
  if (const lv::Status installed = lv::InstallDesktop(platform); !installed) {
    std::fprintf(stderr, "pacing_check: no display: %s\n", installed.problem().Line().c_str());
    // A status of its own keeps a missing display apart from a pacing failure, which returns 1.
    return 77;
  }
  lv::Game game(platform);
  game.env.home = "/nonexistent";
  lv::CreateForm(game);
  lv::SetStartupValues(game);
  platform.window->Show();
  game.state.Scene = argc > 1 ? static_cast<int16_t>(std::atoi(argv[1])) : 0;
  Timing timing;
  lv::MainOptions options;
  options.observer = &timing;
  options.frames = 400;
  lv::LoopState loop;
  while (lv::RunPass(game, options, loop)) {
  }
  size_t n = timing.end.size();
  std::vector<double> sleep, work, period;
  // A sleep ends at the next pass's begin, so 400 recorded passes give 399 sleeps and 398 periods.
  for (size_t i = 0; i + 1 < timing.begin.size() && i < n; ++i) {
    sleep.push_back(Ms(timing.begin[i + 1] - timing.end[i]));
    work.push_back(Ms(timing.end[i] - timing.begin[i]));
    if (i > 0) period.push_back(Ms(timing.begin[i] - timing.begin[i - 1]));
  }
  double mean = 0;
  for (double p : period) mean += p;
  mean /= static_cast<double>(period.size());
  double worstSleep = 0;
  for (double s : sleep) worstSleep = std::max(worstSleep, std::abs(s - 25.0));
  std::printf("passes %zu\n", n);
  std::printf("sleep step: median %.3f ms, worst deviation from 25 ms %.3f ms\n", Median(sleep), worstSleep);
  std::printf("pass work (messages, scene, present): median %.3f ms, max %.3f ms\n", Median(work),
              *std::max_element(work.begin(), work.end()));
  std::printf("period: mean %.3f ms over %zu passes\n", mean, period.size());
  // The worst sleep deviation is printed but not judged. Steady 25.1 ms sleeps with 0.4 ms work
  // give a 25.5 ms mean, which passes.
  bool ok = Median(work) < 1.0 && mean >= 25.0 && mean <= 26.3;
  std::printf("%s\n", ok ? "pacing ok" : "pacing OUT OF BOUNDS");
  return ok ? 0 : 1;
}
