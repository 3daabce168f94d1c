// SPDX-License-Identifier: MIT
// A desktop start without a display: one line naming what was tried, exit
// status 1, and nothing written but the lock file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/session.h"

using namespace lvtest;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (auto& e : fs::recursive_directory_iterator(dir)) names.push_back(fs::relative(e.path(), dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(NoDisplay, OneLineExitOneNothingWrittenButTheLock) {
  TempDir home, elsewhere;
  WriteDefaultSettings(home.path);
  auto before = Listing(home.path);
  auto r = RunPlayer({"--home", home.path.string(), "--trace", (elsewhere / "t.jsonl").string(), "--record",
                      (elsewhere / "r.txt").string(), "--shots", (elsewhere / "shots").string()},
                     [] {
                       unsetenv("DISPLAY");
                       unsetenv("WAYLAND_DISPLAY");
                       unsetenv("SDL_VIDEODRIVER");
                     });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "leapvista: cannot open a window: x11: no display named by DISPLAY; wayland: WAYLAND_DISPLAY unset "
            "(use --headless for a run without one)\n");
  // The lock comes before the display (a launch that hands its game over
  // needs none); its empty file is all that is left, the socket is gone.
  before.push_back("leapvista.lock");
  std::sort(before.begin(), before.end());
  EXPECT_EQ(Listing(home.path), before) << "nothing written but the lock file";
  EXPECT_TRUE(fs::is_empty(elsewhere.path));
}

TEST(NoDisplay, ADisplayThatCannotBeOpenedIsNamed) {
  TempDir home;
  auto r = RunPlayer({"--home", home.path.string()}, [] {
    setenv("DISPLAY", ":4321", 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(CountLines(r.err), 1) << r.err;
  EXPECT_NE(r.err.find("x11: cannot open DISPLAY=:4321"), std::string::npos) << r.err;
  EXPECT_EQ(Listing(home.path), std::vector<std::string>{"leapvista.lock"});
}
