// SPDX-License-Identifier: MIT
// The pause scene in whole headless sessions: its two keys, the tune on
// resume, the hold-off that follows, and the frozen stage under the panel.
#include <gtest/gtest.h>

#include "support/stage_session.h"

using namespace lvtest;

// Space alone would lead to the title, scene 1. With both keys down each one plays its sound and
// sets its own gate to 115 + 30, but the scene ends as 3, so the resume wins.
TEST(PauseScene, BothKeysInOneFrameResumePlayWithTwoDecideSounds) {
  Stage stage(FloorGame());
  // Paused in 110; the pause key is up in 111 so its hold-off is cleared.
  auto r = stage.Run(20, ScriptOf({{110, "Q"}, {111, ""}, {115, "Q Space"}, {116, ""}}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(At(r, 110)["scene"].Int(), 10);
  EXPECT_EQ(At(r, 111)["call"].Int(), 10);
  // Letting the key go replaces the gate of 140, set by the pause in 110, with the current frame.
  // That is why Q can act again in 115.
  EXPECT_EQ(At(r, 111)["gate"]["pause"].Int(), 111);
  const Json& both = At(r, 115);
  EXPECT_EQ(both["call"].Int(), 10);
  EXPECT_EQ(both["scene"].Int(), 3);
  EXPECT_EQ(CountEnding(both["waves"], "decide.wav"), 2);
  EXPECT_EQ(both["gate"]["jump"].Int(), 145);
  EXPECT_EQ(both["gate"]["pause"].Int(), 145);
  EXPECT_EQ(At(r, 116)["call"].Int(), 3);
}

// Space has been down since 105, but holding it in play leaves no hold-off that reaches into the
// pause. The first pause frame, 111, therefore takes it as a decision and sets the gate to 141.
TEST(PauseScene, PausingWithTheJumpKeyHeldReturnsToTheTitleAtOnce) {
  Stage stage(FloorGame());
  auto r = stage.Run(15, ScriptOf({{105, "Space"}, {110, "Space Q"}, {111, "Space"}}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(At(r, 110)["call"].Int(), 3);
  EXPECT_EQ(At(r, 110)["scene"].Int(), 10);
  const Json& first = At(r, 111);
  EXPECT_EQ(first["call"].Int(), 10);
  EXPECT_EQ(first["scene"].Int(), 1);
  EXPECT_EQ(first["gate"]["jump"].Int(), 141);
  EXPECT_EQ(first["cursor"].Int(), 0);  // the row that began the stage
  EXPECT_EQ(CountEnding(first["waves"], "decide.wav"), 1);
  EXPECT_TRUE(first["mci"].items.empty()) << "the return leaves the tune stopped";
  EXPECT_EQ(At(r, 112)["call"].Int(), 1);
}

// The music switch and an open tune are both needed, so each case after the first takes one of
// them away.
TEST(PauseScene, ResumeContinuesTheTuneOnlyWithBgmOnAndATuneOpen) {
  struct Case {
    const char* what;
    bool musicOn;
    std::string music;
    bool play;
  };
  const std::vector<Case> cases = {
      {"BGM on, a tune", true, "tune.mid", true},
      {"BGM on, no tune", true, "null.mid", false},
      {"BGM off", false, "tune.mid", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameSpec spec = FloorGame();
    spec.music = c.music;
    Stage stage(spec, c.musicOn);
    auto r = stage.Run(20, ScriptOf({{110, "Q"}, {111, ""}, {115, "Q"}, {116, ""}}));
    ASSERT_EQ(r.status, 0) << r.err;
    // The stop is sent in all three cases, even with BGM off or no tune. Only the resume looks at
    // the two conditions.
    EXPECT_TRUE(Contains(At(r, 110)["mci"], "stop MIDIFILE notify"));
    const Json& resume = At(r, 115);
    EXPECT_EQ(resume["scene"].Int(), 3);
    std::vector<std::string> expected;
    if (c.play) expected.push_back("play MIDIFILE notify");
    std::vector<std::string> sent;
    for (const Json& j : resume["mci"].items) sent.push_back(j.text);
    // The whole list is compared, so a seek or a second play would fail: the tune goes on from
    // where it stopped.
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(CountEnding(resume["waves"], "decide.wav"), 1);
    for (long long f = 111; f < 115; ++f) EXPECT_TRUE(At(r, f)["mci"].items.empty()) << f;
  }
}

TEST(PauseScene, ThePauseKeyCannotPauseAgainFor31FramesAfterAResume) {
  Stage stage(FloorGame());
  // Resumed in 115; the pause key is then held on.
  auto r = stage.Run(60, ScriptOf({{110, "Q"}, {111, ""}, {115, "Q"}}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(At(r, 115)["scene"].Int(), 3);
  // The resume in 115 sets the gate to 145, and a held key has to wait until the frame number
  // passes it. Play goes on up to 145 and the pause comes in 146.
  for (long long f = 116; f < 146; ++f) EXPECT_EQ(At(r, f)["scene"].Int(), 3) << f;
  EXPECT_EQ(At(r, 146)["call"].Int(), 3);
  EXPECT_EQ(At(r, 146)["scene"].Int(), 10);
}

// The key that paused in 110 is not let go, so its gate stays at 140 and the first frame that can
// resume is 141.
TEST(PauseScene, AHeldPauseKeyDoesNotResumeUntilItsHoldOffRunsOut) {
  Stage stage(FloorGame());
  auto r = stage.Run(50, ScriptOf({{110, "Q"}}));
  ASSERT_EQ(r.status, 0) << r.err;
  for (long long f = 111; f <= 140; ++f) EXPECT_EQ(At(r, f)["scene"].Int(), 10) << f;
  EXPECT_EQ(At(r, 141)["scene"].Int(), 3);
}

TEST(PauseScene, ShowsTheFrozenStageUnderItsPanel) {
  Stage stage(FloorGame());
  TempDir shots;
  auto r = stage.Run(20, ScriptOf({{110, "Q"}, {111, ""}}), 7,
                     {"--shots", shots.path.string(), "--shot-frames", "109,113"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Nothing moves and the time stands.
  for (long long f = 111; f < 120; ++f) {
    EXPECT_EQ(At(r, f)["scene"].Int(), 10) << f;
    // The comparison starts from 110, not 109, because the frame that takes the pause key still
    // runs as a full play frame and moves the time and the hero.
    EXPECT_EQ(At(r, f)["time"].Int(), At(r, 110)["time"].Int()) << f;
    EXPECT_EQ(At(r, f)["hero"].items.size(), 9u);
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(At(r, f)["hero"][i].Int(), At(r, 110)["hero"][i].Int()) << f;
  }

  auto shot = Shot(shots.path, 113);
  // The panel: view rows 140 to 200, the whole width.
  EXPECT_EQ(CountColor(shot, 0, 140, 223, 140, kWhite), 224);
  // The corners are inclusive here, so one row from x 0 to 223 counts 224 pixels. The rows just
  // outside, 139 and 201, must have no white at all, which fixes the panel's edges.
  EXPECT_EQ(CountColor(shot, 0, 200, 223, 200, kWhite), 224);
  EXPECT_EQ(CountColor(shot, 0, 139, 223, 139, kWhite), 0);
  EXPECT_EQ(CountColor(shot, 0, 201, 223, 201, kWhite), 0);
  // Its two texts, outlined in black on the white panel.
  EXPECT_GT(CountColor(shot, 18, 148, 200, 168, kBlack), 0);
  EXPECT_GT(CountColor(shot, 18, 168, 220, 190, kBlack), 0);
  // "Pause" at (90, 5), and no "Time:" at (60, 5) as in play.
  EXPECT_GT(CountColor(shot, 88, 3, 150, 26, kBlack), 0);
  // The box ends at x 87, just short of where the box for "Pause" begins, so that text cannot be
  // mistaken for the time.
  EXPECT_EQ(CountColor(shot, 56, 3, 87, 26, kBlack), 0);
  auto play = Shot(shots.path, 109);
  // The same box does hold black in the play frame, which shows that the zero above is not just a
  // box in the wrong place.
  EXPECT_GT(CountColor(play, 56, 3, 87, 26, kBlack), 0) << "the play frame shows its time";
}
