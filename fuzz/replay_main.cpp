// SPDX-License-Identifier: MIT
// Replays files through a fuzz target without libFuzzer (whose main() only
// clang has): the committed corpus and past crash inputs, in the sanitizer
// build of `make test`. Each argument is a file or a folder of files.
//
//   replay [-timeout=SECONDS] [-rss_limit_mb=MB] PATH...
//
// An input that runs longer than the time limit ends the replay at once,
// naming it; a peak above the memory limit fails the replay at the end.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

const char* g_current = "";

void OnAlarm(int) {
  const char head[] = "replay: time limit passed on ";
  (void)!::write(2, head, sizeof head - 1);
  (void)!::write(2, g_current, std::strlen(g_current));
  (void)!::write(2, "\n", 1);
  ::_exit(1);
}

long PeakMb() {
  struct rusage u {};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned timeout = 5;
  long rssLimitMb = 1024;
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("-timeout=", 0) == 0) {
      timeout = static_cast<unsigned>(std::stoul(a.substr(9)));
    } else if (a.rfind("-rss_limit_mb=", 0) == 0) {
      rssLimitMb = std::stol(a.substr(14));
    } else if (fs::is_directory(a)) {
      std::vector<fs::path> files;
      for (const auto& e : fs::directory_iterator(a))
        if (e.is_regular_file()) files.push_back(e.path());
      std::sort(files.begin(), files.end());
      inputs.insert(inputs.end(), files.begin(), files.end());
    } else if (fs::is_regular_file(a)) {
      inputs.emplace_back(a);
    } else {
      std::fprintf(stderr, "replay: %s: no such file or folder\n", a.c_str());
      return 2;
    }
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "replay: no inputs\n");
    return 2;
  }
  ::signal(SIGALRM, OnAlarm);
  double slowest = 0;
  std::string slowestName;
  for (const fs::path& p : inputs) {
    std::ifstream in(p, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string name = p.string();
    g_current = name.c_str();
    auto t0 = std::chrono::steady_clock::now();
    ::alarm(timeout);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ::alarm(0);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (seconds > slowest) {
      slowest = seconds;
      slowestName = name;
    }
  }
  long peak = PeakMb();
  std::printf("replay: %zu inputs, slowest %.3f s (%s), peak %ld MB\n", inputs.size(), slowest, slowestName.c_str(),
              peak);
  if (peak > rssLimitMb) {
    std::fprintf(stderr, "replay: peak memory %ld MB is over the limit of %ld MB\n", peak, rssLimitMb);
    return 1;
  }
  return 0;
}
