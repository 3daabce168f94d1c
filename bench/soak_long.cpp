// SPDX-License-Identifier: MIT
// The long soak: a million frames of headless play driven by random keys
// over the bundled games and the hostile maps, in one process. Prints the
// frames per second, the failures the failure model caught, and resident
// memory (and its peak) after a warm-up round over every game and at the
// end, which must stay within 1 MB of each other.
//
//   soak_long [FRAMES]     (default 1000000)
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "../tests/support/soak.h"
#include "app/run.h"

namespace fs = std::filesystem;

namespace {

// VmRSS and VmHWM of this process, in kB.
std::pair<long, long> Memory() {
  std::ifstream in("/proc/self/status");
  std::string key;
  long rss = 0, hwm = 0;
  while (in >> key) {
    if (key == "VmRSS:") in >> rss;
    if (key == "VmHWM:") in >> hwm;
  }
  return {rss, hwm};
}

struct Counts {
  int64_t passes = 0;
  std::map<std::string, int64_t> failures;
};

// Reads a trace: its passes and the "fail" texts.
void CountTrace(const fs::path& trace, Counts& c) {
  std::ifstream in(trace);
  std::string line;
  while (std::getline(in, line)) {
    ++c.passes;
    auto at = line.find("\"fail\":\"");
    if (at != std::string::npos) {
      auto end = line.find('"', at + 8);
      ++c.failures[line.substr(at + 8, end - at - 8)];
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  int64_t total = argc > 1 ? std::stoll(argv[1]) : 1000000;
  fs::path source = fs::path(__FILE__).parent_path().parent_path();
  std::string dirPattern = (fs::temp_directory_path() / "lvsoak-XXXXXX").string();
  if (!::mkdtemp(dirPattern.data())) return 1;
  fs::path work(dirPattern);
  auto games = lvtest::soak::SoakGames(work / "maps", source);
  fs::path home = work / "home";
  fs::create_directories(home / "system");
  std::ofstream(home / "system/config.dat", std::ios::binary) << "#TRUE#,#TRUE#,32,88,37,39,40,38,81,82\r\n";

  // The player's stderr (message boxes, load errors) goes to a file.
  std::fflush(stderr);
  int savedErr = ::dup(2);
  int errFd = ::open((work / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(errFd, 2);
  ::close(errFd);

  std::atomic<long> sampledPeak{0};
  std::atomic<bool> done{false};
  std::thread sampler([&] {
    while (!done) {
      long rss = Memory().first;
      if (rss > sampledPeak) sampledPeak = rss;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });

  Counts counts;
  int sessions = 0;
  uint32_t seed = 1;
  // Runs sessions on one game until `budget` passes are used.
  auto play = [&](const fs::path& game, int64_t budget) {
    int64_t used = 0;
    while (used < budget) {
      int64_t frames = budget - used;
      fs::path script = work / "keys.txt", trace = work / "trace.jsonl";
      std::ofstream(script) << lvtest::soak::RandomScript(seed, 100, frames);
      std::vector<std::string> args = {"--headless", "--home", home.string(), "--seed", std::to_string(seed),
                                       "--frames", std::to_string(frames), "--input", script.string(),
                                       "--trace", trace.string(), game.string()};
      int status = 0;
      try {
        status = lv::RunApp(args, (source / "build/release/leapvista").string());
      } catch (const std::exception& e) {
        std::fprintf(stdout, "ESCAPED the failure model in %s (seed %u): %s\n", game.c_str(), seed, e.what());
        std::exit(1);
      }
      Counts one;
      CountTrace(trace, one);
      if (status != 0 || one.passes == 0) {
        std::fprintf(stdout, "%s (seed %u) ended with status %d\n", game.c_str(), seed, status);
        std::exit(1);
      }
      counts.passes += one.passes;
      for (auto& [k, v] : one.failures) counts.failures[k] += v;
      used += one.passes;
      ++seed;
      ++sessions;
    }
  };
  // A first short round over every game allocates what each kind of map
  // needs once; the start figure is taken after it.
  constexpr int64_t kWarmUp = 2000;
  auto t0 = std::chrono::steady_clock::now();
  for (const auto& game : games) play(game, kWarmUp);
  std::pair<long, long> first = Memory();
  // Freed memory the allocator still holds is no leak: trimmed figures and
  // the bytes in use tell the two apart.
  ::malloc_trim(0);
  long firstTrimmed = Memory().first;
  size_t firstInUse = ::mallinfo2().uordblks;
  int64_t rest = total - kWarmUp * static_cast<int64_t>(games.size());
  int64_t perGame = rest / static_cast<int64_t>(games.size());
  for (size_t g = 0; g < games.size(); ++g) {
    play(games[g], g + 1 == games.size() ? rest - perGame * static_cast<int64_t>(g) : perGame);
    std::fprintf(stdout, "%-12s done, rss %ld kB\n", games[g].filename().c_str(), Memory().first);
    std::fflush(stdout);
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  done = true;
  sampler.join();
  auto last = Memory();
  ::malloc_trim(0);
  long lastTrimmed = Memory().first;
  size_t lastInUse = ::mallinfo2().uordblks;

  std::fflush(stderr);
  ::dup2(savedErr, 2);
  std::printf("frames %lld in %d sessions, %.1f s, %.0f frames/s\n", static_cast<long long>(counts.passes), sessions,
              secs, static_cast<double>(counts.passes) / secs);
  std::printf("failures caught by the failure model: %lld\n",
              static_cast<long long>([&] {
                int64_t n = 0;
                for (auto& [k, v] : counts.failures) n += v;
                return n;
              }()));
  for (auto& [k, v] : counts.failures) std::printf("  %lld x %s\n", static_cast<long long>(v), k.c_str());
  std::printf("memory after the warm-up round: rss %ld kB, peak %ld kB\n", first.first, first.second);
  std::printf("memory at the end:              rss %ld kB, peak %ld kB (sampled peak %ld kB)\n", last.first,
              last.second, sampledPeak.load());
  std::printf("after malloc_trim: rss %ld kB -> %ld kB; heap in use %zu kB -> %zu kB\n", firstTrimmed,
              lastTrimmed, firstInUse / 1024, lastInUse / 1024);
  long growth = last.first - first.first, trimmedGrowth = lastTrimmed - firstTrimmed;
  std::printf("growth %ld kB (trimmed %ld kB): %s\n", growth, trimmedGrowth,
              trimmedGrowth <= 1024 ? "within 1 MB" : "MORE THAN 1 MB");
  std::error_code ec;
  fs::remove_all(work, ec);
  return trimmedGrowth <= 1024 ? 0 : 2;
}
