// Each bundled game can be won: a fixed run from the title (Right held, the
// jump key tapped at these frames) reaches the goal and shows "Clear".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/session.h"

namespace {

struct WinningRun {
  const char* file;
  std::vector<int> jumps;  // frames at which Space goes down for three frames
  int clearFrame;          // the frame whose play scene reaches the goal
};

std::string Script(const WinningRun& run) {
  std::string s = "110 Space\n115\n130 Right\n";
  for (int f : run.jumps) {
    s += std::to_string(f);
    s += " Right Space\n";
    s += std::to_string(f + 3);
    s += " Right\n";
  }
  return s;
}

const WinningRun kRuns[] = {
    {"demo/demo.lvd",
     {213, 257, 324, 366, 433, 439, 445, 529, 537, 545, 553, 563, 569, 606, 701, 739, 770, 831, 837, 843,
      889, 991, 1033, 1070, 1076, 1082, 1088, 1131, 1213, 1220, 1226, 1232, 1238, 1244, 1330, 1361},
     1400},
    {"sky/sky.lvd",
     {155, 165, 176, 185, 191, 198, 204, 210, 221, 232, 238, 244, 250, 257, 263, 269, 275, 281, 306, 312,
      318, 324, 330, 390, 396, 402, 430, 436, 442, 448, 530, 607, 618, 625, 642, 648, 654, 699, 705},
     767},
    {"skin/skin.lvd",
     {146, 152, 158, 164, 170, 176, 182, 189, 197, 207, 213, 219, 225, 236, 242, 248, 254, 261, 269, 279,
      285, 291, 297, 304, 315, 321, 327, 367, 373, 379, 385, 391, 397, 403, 409, 415, 421, 427, 433, 467,
      473, 480, 491, 497, 503, 509, 515, 521, 572, 652, 697, 777},
     808},
};

}  // namespace

TEST(AssetsWinTest, EachBundledGameIsClearedByItsRun) {
  for (const auto& run : kRuns) {
    SCOPED_TRACE(run.file);
    lvtest::TempDir home;
    lvtest::WriteDefaultSettings(home.path);
    const auto game = std::filesystem::path(LV_SOURCE_DIR) / "games" / run.file;
    auto result = lvtest::RunHeadless(home.path,
                                      {"--seed", "1", "--frames", std::to_string(run.clearFrame - 100 + 40),
                                       game.string()},
                                      Script(run));
    ASSERT_EQ(result.status, 0) << result.err;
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
  }
}
