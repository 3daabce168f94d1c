// SPDX-License-Identifier: MIT
// Every test runs without a sound card and, unless a test starts its own X
// server, without a display: SDL's dummy drivers, set before any test (and
// inherited by the programs the tests start).
//
// The paths the tests need come from the environment (LV_SOURCE_DIR,
// LV_TEST_DATA, LV_EXE) or else from the file the build writes beside the
// test binary; nothing absolute is compiled in, so a second clone of the
// project hits the compiler cache.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/paths.h"

namespace lvtest {
namespace {

struct Paths {
  std::string source, data, exe;
};

std::filesystem::path OwnFolder() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self.parent_path();
}

Paths Find() {
  Paths p;
  const auto file = OwnFolder() / "leapvista_tests.paths";
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    auto key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "source") p.source = value;
    if (key == "exe") p.exe = value;
  }
  if (const char* v = std::getenv("LV_SOURCE_DIR"); v && *v) p.source = v;
  if (const char* v = std::getenv("LV_EXE"); v && *v) p.exe = v;
  p.data = p.source.empty() ? std::string() : (std::filesystem::path(p.source) / "tests" / "data").string();
  if (const char* v = std::getenv("LV_TEST_DATA"); v && *v) p.data = v;
  if (p.source.empty() || p.exe.empty()) {
    std::fprintf(stderr,
                 "%s: cannot read the source folder and the player's path; set LV_SOURCE_DIR and LV_EXE\n",
                 file.c_str());
    std::exit(2);
  }
  return p;
}

const Paths& Get() {
  static const Paths paths = Find();
  return paths;
}

struct Setup {
  Setup() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Found now, before any test forks: a child then only reads them.
    Get();
  }
} setup;

}  // namespace

const char* SourceDir() { return Get().source.c_str(); }
const char* TestDataDir() { return Get().data.c_str(); }
const char* PlayerExe() { return Get().exe.c_str(); }

}  // namespace lvtest
