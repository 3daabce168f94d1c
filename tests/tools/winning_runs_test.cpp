// SPDX-License-Identifier: MIT
// Each bundled game can be won: its committed input script (games/*/win.txt)
// plays it from the title menu to "Clear". The script's first line names the
// seed the run was made with; the walkers' speeds, and so the run, depend on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "support/paths.h"
#include "support/session.h"

namespace fs = std::filesystem;

namespace {

struct WinningRun {
  const char* folder;
  const char* file;
  int clearFrame;  // the frame whose play scene reaches the goal
};

const WinningRun kRuns[] = {
    {"demo", "demo.lvd", 1400},
    {"sky", "sky.lvd", 767},
    {"skin", "skin.lvd", 808},
};

// The value of "--seed N" on the script's first line, or "" when it has none.
std::string SeedOf(const std::string& script) {
  std::istringstream in(script);
  std::string first;
  std::getline(in, first);
  std::smatch m;
  if (first.rfind('#', 0) == 0 && std::regex_search(first, m, std::regex("--seed ([0-9]+)"))) return m[1];
  return "";
}

}  // namespace

TEST(AssetsWinTest, EachBundledGameIsClearedByItsCommittedScript) {
  for (const auto& run : kRuns) {
    SCOPED_TRACE(run.folder);
    const fs::path dir = fs::path(lvtest::SourceDir()) / "games" / run.folder;
    const std::string script = lvtest::ReadText(dir / "win.txt");
    const std::string seed = SeedOf(script);
    ASSERT_NE(seed, "") << "win.txt must name its seed on its first line";

    lvtest::TempDir home;
    lvtest::WriteDefaultSettings(home.path);
    // --frames only guards against a script that never closes; the script
    // ends the session itself a little after "Clear" is shown.
    auto result = lvtest::RunHeadless(
        home.path, {"--seed", seed, "--frames", std::to_string(run.clearFrame + 500), (dir / run.file).string()},
        script);
    ASSERT_EQ(result.status, 0) << result.err;
    ASSERT_FALSE(result.trace.empty());
    int cleared = -1, shown = -1, missed = -1;
    for (const auto& pass : result.trace) {
      const long long scene = pass["scene"].Int();
      if (scene == 4 && cleared < 0) cleared = static_cast<int>(pass["f"].Int());
      if (scene == 7 && shown < 0) shown = static_cast<int>(pass["f"].Int());
      if ((scene == 5 || scene == 6) && missed < 0) missed = static_cast<int>(pass["f"].Int());
    }
    EXPECT_EQ(missed, -1) << "the run ended early at frame " << missed;
    EXPECT_EQ(cleared, run.clearFrame);
    EXPECT_EQ(shown, run.clearFrame + 1);
    EXPECT_EQ(result.trace.back()["scene"].Int(), 7) << "the session should end on the shown \"Clear\"";
    EXPECT_LT(result.trace.back()["f"].Int(), run.clearFrame + 100) << "the script should close the session";
  }
}
