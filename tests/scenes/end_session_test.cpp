// SPDX-License-Identifier: MIT
// The end of a stage in whole headless sessions: the entry, the last hop,
// the band, the menu keys and their timing, and the way back to play or the
// title.
#include <gtest/gtest.h>

#include <set>

#include "support/stage_session.h"

using namespace lvtest;

namespace {

// The frame in which the end-of-stage procedure first ran (age 0), from a
// run of the same stage without end-of-stage keys.
long long EndOf(const Stage& stage, const std::string& script, std::initializer_list<int> codes, int seed = 7) {
  auto probe = stage.Run(60, script, seed);
  long long e = FirstCall(probe, codes);
  EXPECT_GT(e, 101) << "the stage did not end\n" << probe.err;
  return e;
}

}  // namespace

TEST(EndStage, ClearKeepsTheHeroStillDeletesTheSaveAndGreysLoad) {
  Stage stage(GoalGame());
  // The save key in the first play frame writes the slot.
  const std::map<long long, std::string> play = {{102, "R"}, {103, ""}};
  const long long e = EndOf(stage, ScriptOf(play), {4});
  ASSERT_GT(e, 0);

  auto before = stage.Run(static_cast<int>(e - 100), ScriptOf(play));
  EXPECT_TRUE(std::filesystem::exists(stage.SavePath())) << "the play scene wrote no save";

  // Cursor down to "Load" at age 60, then the decide key pressed and released.
  auto keys = play;
  keys[e + 60] = "Down";
  keys[e + 61] = "";
  keys[e + 65] = "Space";
  keys[e + 66] = "";
  TempDir shots;
  auto r = stage.Run(static_cast<int>(e + 80 - 100), ScriptOf(keys), 7,
                     {"--shots", shots.path.string(), "--shot-frames", std::to_string(e + 55)});
  ASSERT_EQ(r.status, 0) << r.err;

  const Json& entry = At(r, e);
  EXPECT_EQ(entry["call"].Int(), 4);
  EXPECT_EQ(entry["scene"].Int(), 7);
  EXPECT_EQ(entry["cursor"].Int(), 0);
  EXPECT_EQ(entry["end"][0].Int(), e);
  EXPECT_EQ(entry["end"][1].Int(), 0);
  EXPECT_EQ(CountEnding(entry["waves"], "clear.wav"), 1);
  EXPECT_TRUE(Contains(entry["mci"], "stop MIDIFILE notify"));
  EXPECT_FALSE(std::filesystem::exists(stage.SavePath()));

  // No hop: the hero stays where the goal was touched, with the last sprite.
  for (long long f = e; f < e + 80; ++f) {
    EXPECT_EQ(HeroAt(r, f, kX), HeroAt(r, e - 1, kX)) << f;
    EXPECT_EQ(HeroAt(r, f, kY), HeroAt(r, e - 1, kY)) << f;
    EXPECT_EQ(HeroAt(r, f, kFrame), HeroAt(r, e - 1, kFrame)) << f;
  }

  auto shot = Shot(shots.path, e + 55);
  EXPECT_GT(CountColor(shot, 78, 170, 140, 189, kGrey), 0) << "\"Load\" is not grey";
  EXPECT_EQ(CountColor(shot, 78, 148, 170, 168, kGrey), 0) << "\"ReStart\" is grey";
  EXPECT_EQ(CountColor(shot, 78, 190, 200, 212, kGrey), 0) << "\"Return Main\" is grey";

  // The release on "Load" without a slot does nothing and is used up.
  EXPECT_EQ(At(r, e + 61)["cursor"].Int(), 1);
  for (long long f = e + 62; f < e + 80; ++f) EXPECT_EQ(At(r, f)["scene"].Int(), 7) << f;
  EXPECT_EQ(At(r, e + 66)["gate"]["jump"].Int(), e + 66);
}

TEST(EndStage, AMissHopsUpAndComesToRestWhereTheViewMeetsTheLevelBottom) {
  Stage stage(HazardGame());
  std::set<long long> rises;
  for (int seed : {1, 2, 3, 4, 5, 6}) {
    SCOPED_TRACE(seed);
    const long long e = EndOf(stage, StartFromTitle(), {6}, seed);
    ASSERT_GT(e, 0);
    auto r = stage.Run(static_cast<int>(e + 90 - 100), StartFromTitle(), seed);
    const Json& entry = At(r, e);
    EXPECT_EQ(entry["scene"].Int(), 9);
    EXPECT_EQ(entry["cursor"].Int(), 0);  // the stage began with "Start"
    EXPECT_EQ(CountEnding(entry["waves"], "miss.wav"), 1);
    EXPECT_TRUE(Contains(entry["mci"], "stop MIDIFILE notify"));

    const long long rise = HeroAt(r, e - 1, kY) - HeroAt(r, e, kY);
    EXPECT_GE(rise, 7);
    EXPECT_LE(rise, 10);
    rises.insert(rise);
    EXPECT_EQ(HeroAt(r, e, kSpeedY), 1 - rise);
    // One pixel less each frame, then the fall.
    for (long long k = 1; k <= rise; ++k)
      EXPECT_EQ(HeroAt(r, e + k - 1, kY) - HeroAt(r, e + k, kY), rise - k) << k;
    EXPECT_GT(HeroAt(r, e + rise + 3, kY), HeroAt(r, e + rise + 2, kY));

    // No floor: at rest with its top at 32 x (LastRow - 3), sinking and caught
    // again every second frame.
    for (long long f = e + 60; f < e + 90; ++f) {
      EXPECT_EQ(HeroAt(r, f, kY), 32 * (11 - 3)) << f;
      EXPECT_EQ(HeroAt(r, f, kX), 160) << f;
      EXPECT_EQ(HeroAt(r, f, kFrame), 6) << f;
      EXPECT_EQ(HeroAt(r, f, kSpeedY), (HeroAt(r, f - 1, kSpeedY) == 0) ? 1 : 0) << f;
    }
  }
  EXPECT_GE(rises.size(), 2u) << "the hop speed does not vary with the seed";
}

TEST(EndStage, MenuKeysWorkFromAge31AndTheTitleReturnsAfter500) {
  struct Case {
    const char* what;
    std::map<long long, std::string> keys;  // age -> keys
    std::vector<std::array<long long, 3>> expect;  // age, scene, cursor
  };
  const std::vector<Case> cases = {
      {"a press released before age 31 does nothing",
       {{20, "Space"}, {25, ""}},
       {{25, 9, 0}, {31, 9, 0}, {60, 9, 0}}},
      {"cursor keys are not read before age 31",
       {{25, "Down"}, {26, ""}, {28, "Up"}, {29, ""}},
       {{40, 9, 0}}},
      {"the decide key held into age 31 acts on its release, on the row under the cursor",
       {{20, "Space"}, {35, "Space Up"}, {36, "Space"}, {45, ""}},
       {{35, 9, 2}, {44, 9, 2}, {45, 1, 0}, {46, 1, 0}}},
      {"down wraps from the last row to the first",
       {{31, "Down"}, {32, ""}, {33, "Down"}, {34, ""}, {35, "Down"}, {36, ""}},
       {{31, 9, 1}, {33, 9, 2}, {35, 9, 0}}},
      {"without a choice the title returns after 500, the cursor kept",
       {{40, "Down"}, {41, ""}},
       {{500, 9, 1}, {501, 1, 1}, {502, 1, 1}}},
      {"a choice in the frame of age 501 wins over the return",
       {{490, "Space"}, {501, ""}},
       {{500, 9, 0}, {501, 3, 0}}},
  };
  Stage stage(HazardGame());
  const long long e = EndOf(stage, StartFromTitle(), {6});
  ASSERT_GT(e, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<long long, std::string> lines;
    long long last = 0;
    for (const auto& [age, keys] : c.keys) lines[e + age] = keys;
    for (const auto& x : c.expect) last = std::max(last, x[0]);
    auto r = stage.Run(static_cast<int>(e + last + 2 - 100), ScriptOf(lines));
    for (const auto& x : c.expect) {
      EXPECT_EQ(At(r, e + x[0])["scene"].Int(), x[1]) << "age " << x[0];
      EXPECT_EQ(At(r, e + x[0])["cursor"].Int(), x[2]) << "age " << x[0];
    }
  }
}

TEST(EndStage, GatesAreResetOnlyInFramesInWhichTheMenuTakesKeys) {
  Stage stage(HazardGame());
  const long long e = EndOf(stage, StartFromTitle(), {6});
  ASSERT_GT(e, 0);
  auto r = stage.Run(static_cast<int>(e + 40 - 100), StartFromTitle());
  const long long stale = At(r, e)["gate"]["down"].Int();
  for (long long age = 0; age <= 30; ++age) EXPECT_EQ(At(r, e + age)["gate"]["down"].Int(), stale) << age;
  for (long long age = 31; age < 40; ++age) {
    EXPECT_EQ(At(r, e + age)["gate"]["jump"].Int(), e + age) << age;
    EXPECT_EQ(At(r, e + age)["gate"]["up"].Int(), e + age) << age;
    EXPECT_EQ(At(r, e + age)["gate"]["down"].Int(), e + age) << age;
  }
}

TEST(EndStage, TheBandGrowsFromAge31ToItsFullHeightAtAge49) {
  Stage stage(HazardGame());
  const long long e = EndOf(stage, StartFromTitle(), {6});
  ASSERT_GT(e, 0);
  TempDir shots;
  std::string frames = std::to_string(e + 30);
  frames += ',';
  frames += std::to_string(e + 31);
  frames += ',';
  frames += std::to_string(e + 49);
  frames += ',';
  frames += std::to_string(e + 50);
  frames += ',';
  frames += std::to_string(e + 51);
  auto r = stage.Run(static_cast<int>(e + 60 - 100), StartFromTitle(), 7,
                     {"--shots", shots.path.string(), "--shot-frames", frames});
  ASSERT_EQ(r.status, 0) << r.err;
  for (long long age : {0, 10, 30}) EXPECT_EQ(At(r, e + age)["end"][1].Int(), 0) << age;
  EXPECT_EQ(At(r, e + 31)["end"][1].Int(), 2);
  EXPECT_EQ(At(r, e + 40)["end"][1].Int(), 20);
  EXPECT_EQ(At(r, e + 49)["end"][1].Int(), 38);
  EXPECT_EQ(At(r, e + 59)["end"][1].Int(), 38);

  auto none = Shot(shots.path, e + 30);
  EXPECT_EQ(CountColor(none, 0, 140, 223, 223, kWhite), 0);

  // Half-height 2: view rows 178 to 182, across the whole width.
  auto thin = Shot(shots.path, e + 31);
  EXPECT_EQ(CountColor(thin, 0, 178, 223, 182, kWhite), 224 * 5);
  EXPECT_EQ(CountColor(thin, 0, 177, 223, 177, kWhite), 0);
  EXPECT_EQ(CountColor(thin, 0, 183, 223, 183, kWhite), 0);

  // Full size: view rows 142 to 218; no menu before age 51.
  auto full = Shot(shots.path, e + 49);
  EXPECT_EQ(CountColor(full, 0, 142, 223, 218, kWhite), 224 * 77);
  EXPECT_EQ(CountColor(full, 0, 141, 223, 141, kWhite), 0);
  EXPECT_EQ(CountColor(full, 0, 219, 223, 219, kWhite), 0);

  // The menu from age 51: the disc at (60, 160) and the rows' outlines.
  const lv::Color disc = lv::Rgb(100, 100, 100);
  auto bare = Shot(shots.path, e + 50);
  EXPECT_EQ(CountColor(bare, 54, 154, 66, 166, disc), 0);
  EXPECT_EQ(CountColor(bare, 0, 142, 223, 218, kBlack), 0);
  auto menu = Shot(shots.path, e + 51);
  EXPECT_EQ(CountColor(menu, 55, 155, 65, 165, disc), 81);  // r = 5: 81 pixels
  EXPECT_EQ(CountColor(menu, 54, 174, 66, 186, disc), 0);
  EXPECT_GT(CountColor(menu, 78, 148, 170, 168, kBlack), 0);
  EXPECT_GT(CountColor(menu, 78, 188, 200, 212, kBlack), 0);
}

TEST(EndStage, OutcomeTextFollowsTheSceneAndGoesWithTheReturnToTheTitle) {
  struct Case {
    const char* what;
    GameSpec game;
    int code;
    int scene;
  };
  GameSpec timeUp = FloorGame();
  timeUp.timeLimit = 1;
  const std::vector<Case> cases = {
      {"clear", GoalGame(), 4, 7}, {"time over", timeUp, 5, 8}, {"miss", HazardGame(), 6, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stage stage(c.game);
    const long long e = EndOf(stage, StartFromTitle(), {c.code});
    ASSERT_GT(e, 0);
    TempDir shots;
    std::string frames = std::to_string(e + 20);
    frames += ',';
    frames += std::to_string(e + 501);
    auto r = stage.Run(static_cast<int>(e + 502 - 100), StartFromTitle(), 7,
                       {"--shots", shots.path.string(), "--shot-frames", frames});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(At(r, e)["scene"].Int(), c.scene);
    if (c.code == 5) {
      EXPECT_EQ(At(r, e)["time"].Int(), 0);
    }
    // The time no longer runs.
    EXPECT_EQ(At(r, e + 400)["time"].Int(), At(r, e - 1)["time"].Int());

    // "Time Over" stands further left than "Clear" and "Miss !".
    auto shown = Shot(shots.path, e + 20);
    const int left = CountColor(shown, 15, 72, 44, 105, kBlack);
    const int middle = CountColor(shown, 52, 52, 160, 100, kBlack);
    if (c.code == 5) {
      EXPECT_GT(left, 0);
    } else {
      EXPECT_EQ(left, 0);
      EXPECT_GT(middle, 0);
    }
    // The time display, outlined, at (60, 5).
    EXPECT_GT(CountColor(shown, 58, 3, 120, 26, kBlack), 0);

    auto gone = Shot(shots.path, e + 501);
    EXPECT_EQ(At(r, e + 501)["scene"].Int(), 1);
    EXPECT_EQ(CountColor(gone, 12, 48, 223, 110, kBlack), 0) << "outcome text in the frame that returns";
  }
}

TEST(EndStage, ReStartAfterAClearBeginsAFreshStage) {
  Stage stage(GoalGame());
  const long long e = EndOf(stage, StartFromTitle(), {4});
  ASSERT_GT(e, 0);
  auto r = stage.Run(static_cast<int>(e + 70 - 100), ScriptOf({{e + 60, "Space"}, {e + 61, ""}}));
  ASSERT_EQ(r.status, 0) << r.err;
  const Json& chosen = At(r, e + 61);
  EXPECT_EQ(chosen["call"].Int(), 7);
  EXPECT_EQ(chosen["scene"].Int(), 3);
  EXPECT_EQ(chosen["gate"]["jump"].Int(), e + 61);  // 0, then the reset of the released key
  EXPECT_EQ(CountEnding(chosen["waves"], "decide.wav"), 1);
  EXPECT_EQ(HeroAt(r, e + 61, kX), 160);
  EXPECT_EQ(HeroAt(r, e + 61, kY), 128);
  EXPECT_EQ(chosen["time"].Int(), 1000);
  const Json& next = At(r, e + 62);
  EXPECT_EQ(next["call"].Int(), 3);
  EXPECT_EQ(next["time"].Int(), 999);
}

TEST(EndStage, LoadAfterAMissResumesTheSaveAndTheNextEndStartsOnLoad) {
  Stage stage(HazardGame());
  // Saved in frame 104: the position and time that frame 103 left.
  const std::map<long long, std::string> play = {{104, "R"}, {105, ""}};
  const long long e = EndOf(stage, ScriptOf(play), {6});
  ASSERT_GT(e, 0);
  auto keys = play;
  keys[e + 40] = "Down";
  keys[e + 41] = "";
  keys[e + 60] = "Space";
  keys[e + 61] = "";
  auto r = stage.Run(static_cast<int>(e + 100 - 100), ScriptOf(keys));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(stage.SavePath())) << "a miss must keep the save";
  EXPECT_EQ(At(r, e + 40)["cursor"].Int(), 1);
  const Json& chosen = At(r, e + 61);
  EXPECT_EQ(chosen["scene"].Int(), 3);
  EXPECT_EQ(HeroAt(r, e + 61, kX), HeroAt(r, 103, kX));
  EXPECT_EQ(HeroAt(r, e + 61, kY), HeroAt(r, 103, kY));
  EXPECT_EQ(chosen["time"].Int(), At(r, 103)["time"].Int());
  EXPECT_NE(chosen["time"].Int(), 1000);

  // The resumed stage misses again; its end starts with the cursor on "Load".
  const long long again = FirstCall(r, {6}, e + 62);
  ASSERT_GT(again, 0);
  EXPECT_EQ(At(r, again)["cursor"].Int(), 1);
}

TEST(EndStage, EachCatchOfTheHopTakesOneStepOffTheSidewaysDrift) {
  GameSpec spec = FloorGame();
  spec.timeLimit = 12;  // time runs out while the hero runs right
  Stage stage(spec);
  const std::map<long long, std::string> run = {{102, "Right"}};
  const long long e = EndOf(stage, ScriptOf(run), {5});
  ASSERT_GT(e, 0);
  auto r = stage.Run(static_cast<int>(e + 60 - 100), ScriptOf(run));
  ASSERT_EQ(r.status, 0) << r.err;
  const long long drift = HeroAt(r, e - 1, kSpeedX);
  ASSERT_GT(drift, 1);
  // In the air the drift neither grows (the key is no longer read) nor fades.
  long long f = e;
  for (; HeroAt(r, f, kAirborne) != 0; ++f) {
    ASSERT_LT(f, e + 40) << "the hero never landed";
    EXPECT_EQ(HeroAt(r, f, kSpeedX), drift) << f;
    EXPECT_EQ(HeroAt(r, f, kX) - HeroAt(r, f - 1, kX), drift) << f;
  }
  EXPECT_EQ(HeroAt(r, f, kY), 128);
  // Landing, then caught every second frame: one step less each catch.
  long long expected = drift;
  for (; f < e + 60; ++f) {
    if (HeroAt(r, f, kAirborne) == 0 && expected > 0) --expected;
    EXPECT_EQ(HeroAt(r, f, kSpeedX), expected) << f;
    EXPECT_EQ(HeroAt(r, f, kY), 128) << f;
  }
  EXPECT_EQ(expected, 0);
}

TEST(EndStage, InAMapOfFewRowsTheHopLandsAtOnceOnTheTopOfItsRow) {
  // Three rows: the bottom line 32 x 2 - 96 lies above the level.
  GameSpec spec;
  spec.rows = {Cells({0, 0, 0}), Cells({0, 1, 0}), Cells({2, 2, 2})};
  spec.timeLimit = 1;
  spec.extras = MenuSoundExtras();
  Stage stage(spec);
  const long long e = EndOf(stage, StartFromTitle(), {5});
  ASSERT_GT(e, 0);
  auto r = stage.Run(static_cast<int>(e + 10 - 100), StartFromTitle());
  ASSERT_EQ(HeroAt(r, e - 1, kY), 32);
  for (long long f = e; f < e + 10; ++f) {
    EXPECT_EQ(HeroAt(r, f, kY), 0) << f;
    EXPECT_EQ(HeroAt(r, f, kSpeedY), 0) << f;
    EXPECT_EQ(HeroAt(r, f, kAirborne), 0) << f;
    EXPECT_EQ(HeroAt(r, f, kPose), 0) << f;
    EXPECT_EQ(HeroAt(r, f, kFrame), 6) << f;
  }
}
