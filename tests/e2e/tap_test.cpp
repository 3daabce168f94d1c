// SPDX-License-Identifier: MIT
// Taps in the input script (`+KEY`): the latch of the key-down contract,
// end to end through the headless player and the demo game.
#include <gtest/gtest.h>

#include "support/paths.h"
#include "support/session.h"

using namespace lvtest;

namespace {

std::string Demo() { return std::string(SourceDir()) + "/games/demo/demo.lvd"; }

SessionResult RunDemo(const TempDir& home, const std::string& script, int frames,
                      std::vector<std::string> more = {}) {
  WriteDefaultSettings(home.path);
  std::vector<std::string> args = {"--seed", "1", "--frames", std::to_string(frames)};
  args.insert(args.end(), more.begin(), more.end());
  args.push_back(Demo());
  return RunHeadless(home.path, args, script);
}

// The pass of the trace with this FrameCount.
const Json& Pass(const SessionResult& r, int64_t f) {
  for (const auto& p : r.trace)
    if (p["f"].Int() == f) return p;
  static const Json none;
  ADD_FAILURE() << "no pass " << f;
  return none;
}

}  // namespace

// A tap of Space on the title's Start (the menu acts when the key comes
// up): the pass that reads the tap reads it up again, and the stage opens.
// The pause key tapped pauses the stage, and tapped again resumes it.
TEST(Tap, ATapMovesTheSceneInThePassThatReadsIt) {
  struct Case {
    const char* script;
    int frames;
    std::vector<std::pair<int64_t, int64_t>> scenes;  // FrameCount, Scene after it
  } cases[] = {
      {"110 +Space\n", 15, {{109, 1}, {110, 3}}},
      {"110 +Space\n150 +Q\n160 +Q\n", 65, {{149, 3}, {150, 10}, {159, 10}, {160, 3}}},
  };
  for (const auto& c : cases) {
    TempDir home;
    auto r = RunDemo(home, c.script, c.frames);
    ASSERT_EQ(r.status, 0) << r.err;
    for (auto [f, scene] : c.scenes) EXPECT_EQ(Pass(r, f)["scene"].Int(), scene) << c.script << " at " << f;
  }
}

// A latch lasts until its key is asked for: R tapped on the title, which
// never asks for it, saves at the first frame of play.
TEST(Tap, ALatchWaitsForTheFirstQueryOfItsKey) {
  TempDir home;
  auto r = RunDemo(home, "102 +R\n110 +Space\n", 15);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Pass(r, 110)["notice"].Int(), 110);
  EXPECT_GT(Pass(r, 111)["notice"].Int(), 111) << "saved at the first frame of play";
  TempDir untapped;
  auto plain = RunDemo(untapped, "110 +Space\n", 15);
  EXPECT_EQ(Pass(plain, 111)["notice"].Int(), 110);
}

// At rest Airborne alternates, and the hero asks for the jump key once a
// frame whatever it holds: a tap jumps when it is read on a grounded frame,
// so of two taps a frame apart exactly one jumps. A held key always does.
TEST(Tap, InPlayATapJumpsOnAGroundedFrameOnly) {
  int jumped = 0;
  for (int f : {140, 141}) {
    TempDir home;
    auto r = RunDemo(home, "110 +Space\n" + std::to_string(f) + " +Space\n", 50);
    ASSERT_EQ(r.status, 0) << r.err;
    jumped += Pass(r, f + 2)["hero"][1].Int() < 416;
  }
  EXPECT_EQ(jumped, 1);
  for (int f : {140, 141}) {
    TempDir home;
    auto r = RunDemo(home, "110 +Space\n" + std::to_string(f) + " Space\n" + std::to_string(f + 2) + "\n", 50);
    EXPECT_LT(Pass(r, f + 2)["hero"][1].Int(), 416) << "held from " << f;
  }
}

// A recording of a session with taps holds them as taps, and replays to
// the same trace.
TEST(Tap, ARecordingKeepsTheTapsAndReplays) {
  TempDir home, work;
  auto rec = work / "rec.txt";
  const std::string script =
      "102 +R\n110 +Space\n130 Right\n141 Right +Space\n150 +Q\n152 !unfocus\n153 !focus\n160 +Q\n170\n";
  auto first = RunDemo(home, script, 90, {"--record", rec.string()});
  ASSERT_EQ(first.status, 0) << first.err;
  std::string recorded = ReadText(rec);
  for (const char* tap : {"\n102 +82\n", "\n110 +32\n", "\n141 +32\n", "\n150 +81\n", "\n160 +81\n"})
    EXPECT_NE(recorded.find(tap), std::string::npos) << tap << " in\n" << recorded;
  auto replay = RunDemo(home, recorded, 90);
  ASSERT_EQ(replay.status, 0) << replay.err;
  EXPECT_EQ(first.lines, replay.lines);
}

TEST(InputScriptFile, AScriptThatCannotBeReadIsOneLineOfTheProgram) {
  TempDir home;
  auto missing = (home / "none.txt").string();
  auto r = RunPlayer({"--headless", "--home", home.path.string(), "--frames", "1", "--input", missing});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "leapvista: " + missing + ": cannot read the input script: No such file or directory\n");
}
