// SPDX-License-Identifier: MIT
// The hero in the play frame: jump arc, resting cycle, running, ledges,
// ceilings, the save key, pause and focus, the order of scene changes.
#include <gtest/gtest.h>

#include "support/play_game.h"

using lvtest::PlayGame;

namespace {

constexpr int kJump = 32, kLeft = 37, kRight = 39, kPause = 81, kSave = 82;

// A room of `w` x `h` cells walled all round.
std::vector<std::vector<int>> Room(int w, int h) {
  std::vector<std::vector<int>> m(h, std::vector<int>(w, 0));
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c)
      if (r == 0 || c == 0 || r == h - 1 || c == w - 1) m[r][c] = 2;
  return m;
}

}  // namespace

TEST(PlayHero, JumpRisesFifteenDownToOneThenFallsUpToMaxFall) {
  PlayGame g(Room(6, 14));
  g.PlaceHero(64, 12 * 32 - 32);  // on the floor row 12
  g.Hold({kJump});
  std::vector<int> steps;
  for (int i = 0; i < 27; ++i) {
    int y = g.s.PlayerY;
    ASSERT_FALSE(g.Frame());
    if (i == 0) {
      g.Hold({});
      EXPECT_EQ(g.platform.log.waves, std::vector<std::string>{"/games/test/jump.wav"});
      EXPECT_EQ(g.s.Pose, 2);
    }
    steps.push_back(g.s.PlayerY - y);
  }
  std::vector<int> want;
  for (int v = -15; v <= -1; ++v) want.push_back(v);
  want.push_back(0);  // the apex: SpeedY 0 moves nothing
  for (int v = 1; v <= 10; ++v) want.push_back(v);
  want.push_back(10);
  EXPECT_EQ(steps, want);
  int rise = 0;
  for (int v : steps)
    if (v < 0) rise -= v;
  EXPECT_EQ(rise, 120);
}

TEST(PlayHero, CeilingStopsTheRiseAtOnceAndLeavesPoseTwo) {
  auto m = Room(6, 14);
  m[7][2] = m[7][3] = 2;  // ceiling cells above the hero's columns
  PlayGame g(m);
  g.PlaceHero(64, 320);
  g.Hold({kJump});
  ASSERT_FALSE(g.Frame());  // 320 - 15 = 305
  g.Hold({});
  for (int y : {291, 278, 266}) {
    ASSERT_FALSE(g.Frame());
    EXPECT_EQ(g.s.PlayerY, y);
  }
  ASSERT_FALSE(g.Frame());  // would reach 255, inside row 7
  EXPECT_EQ(g.s.PlayerY, 256);
  EXPECT_EQ(g.s.SpeedY, 0);
  EXPECT_EQ(g.s.Pose, 2);
  EXPECT_EQ(g.s.Airborne, -1);  // the floor probe below finds nothing
  ASSERT_FALSE(g.Frame());
  EXPECT_EQ(g.s.PlayerY, 256);
  EXPECT_EQ(g.s.Pose, 2);
}

TEST(PlayHero, RestingOnAFloorAlternatesAirborneAndKeepsPoseZero) {
  PlayGame g(Room(6, 6));
  g.PlaceHero(64, 128);
  for (int i = 0; i < 8; ++i) {
    ASSERT_FALSE(g.Frame());
    EXPECT_EQ(g.s.Airborne, i % 2 == 0 ? -1 : 0) << i;
    EXPECT_EQ(g.s.PlayerY, 128) << i;
    EXPECT_EQ(g.s.SpeedY, i % 2 == 0 ? 1 : 0) << i;
    EXPECT_EQ(g.s.Pose, 0);
    EXPECT_EQ(g.s.PlayerFrame, 3);
  }
}

TEST(PlayHero, HeldJumpJumpsAgainInTheFrameAfterTheLandingFrame) {
  PlayGame g(Room(6, 14));
  g.PlaceHero(64, 384);
  g.Hold({kJump});
  int landing = -1;
  for (int i = 0; i < 60; ++i) {
    ASSERT_FALSE(g.Frame());
    if (i > 0 && g.s.Airborne == 0 && g.s.PlayerY == 384) {
      landing = i;
      break;
    }
    EXPECT_TRUE(i == 0 || g.platform.log.waves.empty()) << i;
  }
  ASSERT_GT(landing, 20);
  ASSERT_FALSE(g.Frame());
  EXPECT_EQ(g.s.PlayerY, 384 - 15);
  EXPECT_EQ(g.s.SpeedY, -14);
  EXPECT_EQ(g.platform.log.waves.size(), 1u);
}

TEST(PlayHero, LeftAndRightTogetherActAsLeft) {
  PlayGame g(Room(10, 6));
  g.PlaceHero(128, 128);
  g.Hold({kLeft, kRight});
  ASSERT_FALSE(g.Frame());
  EXPECT_EQ(g.s.SpeedX, -1);
  EXPECT_EQ(g.s.PlayerX, 127);
  EXPECT_EQ(g.s.Facing, 0);
  EXPECT_EQ(g.s.Walking, -1);
  for (int i = 0; i < 6; ++i) ASSERT_FALSE(g.Frame());
  EXPECT_EQ(g.s.SpeedX, -4);  // held at -MaxRun
}

TEST(PlayHero, ReleasingOrReversingTakesMaxRunFramesToStop) {
  for (bool reverse : {false, true}) {
    PlayGame g(Room(20, 6));
    g.PlaceHero(64, 128);
    g.Hold({kRight});
    for (int i = 0; i < 6; ++i) ASSERT_FALSE(g.Frame());
    ASSERT_EQ(g.s.SpeedX, 4);
    if (reverse)
      g.Hold({kLeft});
    else
      g.Hold({});
    std::vector<int> speeds;
    for (int i = 0; i < 4; ++i) {
      ASSERT_FALSE(g.Frame());
      speeds.push_back(g.s.SpeedX);
      EXPECT_EQ(g.s.Facing, reverse ? 0 : 3);
      EXPECT_EQ(g.s.Walking, reverse ? -1 : 0);
    }
    EXPECT_EQ(speeds, (std::vector<int>{3, 2, 1, 0})) << reverse;
  }
}

TEST(PlayHero, WalkingOffALedgeKeepsWalkingUntilSpeedYReachesTwo) {
  auto m = Room(12, 12);
  for (int c = 4; c < 11; ++c) m[4][c] = 0;  // the ledge row: floor only under columns 1..3
  for (int c = 1; c < 4; ++c) m[4][c] = 2;
  PlayGame g(m);
  g.PlaceHero(32, 96);
  g.Hold({kRight});
  bool fell = false;
  for (int i = 0; i < 40; ++i) {
    int speedYBefore = g.s.SpeedY;
    ASSERT_FALSE(g.Frame());
    if (g.s.PlayerY <= 97) continue;  // still on (or sinking into) the ledge
    fell = true;
    if (speedYBefore < 2) {
      EXPECT_EQ(g.s.Walking, -1) << i;
      EXPECT_EQ(g.s.Pose, 0) << i;
    } else {
      EXPECT_EQ(g.s.Walking, 0) << i;
      EXPECT_EQ(g.s.Pose, 2) << i;
      EXPECT_EQ(g.s.PlayerFrame, 5) << i;
      break;
    }
  }
  EXPECT_TRUE(fell);
}

TEST(PlayHero, WallProbesStopTheHeroAtTheCellEdge) {
  PlayGame g(Room(6, 6));
  g.PlaceHero(34, 128);
  g.s.SpeedX = -4;
  g.Hold({kLeft});
  ASSERT_FALSE(g.Frame());  // 34 - 5 = 29 reaches into the wall column 0
  EXPECT_EQ(g.s.PlayerX, 32);
  EXPECT_EQ(g.s.SpeedX, 0);
  g.PlaceHero(126, 128);
  g.s.SpeedX = 4;
  g.Hold({kRight});
  ASSERT_FALSE(g.Frame());  // 126 + 4 + 31 reaches column 5
  EXPECT_EQ(g.s.PlayerX, 128);
  EXPECT_EQ(g.s.SpeedX, 0);
}

TEST(PlayHero, WalkingStepAlternatesEveryWalkPeriodFramesAndZeroPeriodShowsNone) {
  PlayGame g(Room(40, 6));
  g.PlaceHero(32, 128);
  g.s.FrameCount = 0;
  g.s.Walking = -1;
  g.Hold({kRight});
  std::vector<int> frames;
  for (int i = 0; i < 10; ++i) {
    ASSERT_FALSE(g.Frame());
    frames.push_back(g.s.PlayerFrame);
  }
  // Walking holds from the first grounded frame on; FrameCount 0..9 with a
  // period of 4: steps 0,0,0,0,1,1,1,1,0,0.
  EXPECT_EQ(frames, (std::vector<int>{3, 3, 3, 3, 4, 4, 4, 4, 3, 3}));

  g.s.WalkPeriod = 0;
  for (int i = 0; i < 10; ++i) {
    auto fail = g.Frame();
    ASSERT_FALSE(fail) << *fail;
    EXPECT_EQ(g.s.PlayerFrame, 3);
  }
  EXPECT_EQ(g.window->presents, 20);
}

TEST(PlayHero, SaveKeyWritesTheValuesFromBeforeTheMoveInEveryFrameItIsHeld) {
  PlayGame g(Room(20, 6));
  g.PlaceHero(64, 128);
  g.s.SpeedX = 3;
  g.Hold({kSave, kRight});
  ASSERT_FALSE(g.Frame());
  EXPECT_EQ(std::get<std::string>(g.s.SaveData[0]), "Test");
  EXPECT_EQ(std::get<int16_t>(g.s.SaveData[1]), 64);
  EXPECT_EQ(std::get<int16_t>(g.s.SaveData[2]), 128);
  EXPECT_EQ(std::get<int16_t>(g.s.SaveData[3]), 1000);
  EXPECT_EQ(g.s.PlayerX, 68);
  EXPECT_EQ(g.s.TimeLeft, 999);
  EXPECT_EQ(g.s.SaveNoticeUntil, 170);
  for (int i = 0; i < 9; ++i) ASSERT_FALSE(g.Frame());
  EXPECT_EQ(g.s.SaveNoticeUntil, 109 + 70);
  EXPECT_EQ(std::get<int16_t>(g.s.SaveData[3]), 991);
  g.Hold({});
  ASSERT_FALSE(g.Frame());
  EXPECT_EQ(g.s.SaveNoticeUntil, 179);
}

TEST(PlayHero, PauseKeyIsGatedThirtyFramesAndStopsTheTuneButTheFrameRunsOn) {
  PlayGame g(Room(20, 6));
  g.PlaceHero(64, 128);
  g.Hold({kPause, kRight});
  ASSERT_FALSE(g.Frame());
  EXPECT_EQ(g.s.Scene, 10);
  EXPECT_EQ(g.s.KeyGate[kPause], 130);
  EXPECT_EQ(g.platform.log.mci, std::vector<std::string>{"stop MIDIFILE notify"});
  EXPECT_EQ(g.s.PlayerX, 65);  // the hero still moved
  EXPECT_EQ(g.s.TimeLeft, 999);
  EXPECT_EQ(g.window->presents, 1);
  // Back in play (as the pause scene's resume would leave it): the gate holds
  // until FrameCount passes 130, however the key is pressed.
  g.s.Scene = 3;
  g.s.FrameCount = 130;
  ASSERT_FALSE(g.Frame());
  EXPECT_EQ(g.s.Scene, 3);
  ASSERT_FALSE(g.Frame());
  EXPECT_EQ(g.s.Scene, 10);
  EXPECT_EQ(g.s.KeyGate[kPause], 161);
}

TEST(PlayHero, LostFocusPausesInEveryFrameWithoutAGate) {
  PlayGame g(Room(20, 6));
  g.PlaceHero(64, 128);
  g.window->active = false;
  for (int i = 0; i < 3; ++i) {
    g.s.Scene = 3;
    ASSERT_FALSE(g.Frame());
    EXPECT_EQ(g.s.Scene, 10);
    EXPECT_EQ(g.platform.log.mci, std::vector<std::string>{"stop MIDIFILE notify"});
  }
  EXPECT_EQ(g.s.KeyGate[kPause], 10);
}

TEST(PlayHero, TuneRestartsInTheFrameItsPositionReachesItsLength) {
  PlayGame g(Room(20, 6));
  g.PlaceHero(64, 128);
  g.s.MusicReady = -1;
  g.s.MusicOn = 0;  // not consulted by the loop check
  g.s.MusicLength = 5000;
  g.audio->position = 4999;
  ASSERT_FALSE(g.Frame());
  EXPECT_EQ(g.platform.log.mci, std::vector<std::string>{"status MIDIFILE position"});
  g.audio->position = 5000;
  ASSERT_FALSE(g.Frame());
  EXPECT_EQ(g.platform.log.mci, (std::vector<std::string>{"status MIDIFILE position", "seek MIDIFILE to 0",
                                                          "play MIDIFILE notify"}));
  g.s.MusicReady = 0;
  ASSERT_FALSE(g.Frame());
  EXPECT_TRUE(g.platform.log.mci.empty());
}

TEST(PlayHero, AnOverflowEndsTheFrameAtItsStepAndKeepsWhatWasDone) {
  PlayGame g(Room(20, 6));
  g.PlaceHero(64, 128);
  g.s.TimeLeft = -32768;
  g.Hold({kRight});
  auto fail = g.Frame();
  ASSERT_TRUE(fail);
  EXPECT_EQ(g.s.PlayerX, 65);          // steps before the time step stand
  EXPECT_EQ(g.s.TimeLeft, -32768);     // the failing step changed nothing
  EXPECT_EQ(g.window->presents, 0);    // nothing after it ran
  EXPECT_EQ(g.s.Scene, 3);
}

TEST(PlayHero, HeroLeavingThroughAGapIsHeldByTheCellsBeyondTheMap) {
  // The right wall has a gap in the hero's row and the floor runs out under
  // it: the hero walks into the spare column, falls into the spare row and
  // stands on the outside of the array, which reads as wall.
  auto m = Room(6, 6);
  m[4][5] = 0;
  m[5][5] = 0;
  PlayGame g(m);
  g.PlaceHero(128, 128);
  g.s.TimeLeft = 300;
  g.Hold({kRight});
  for (int i = 0; i < 300; ++i) {
    auto fail = g.Frame();
    ASSERT_FALSE(fail) << i << ": " << *fail;
    if (i < 299) {
      ASSERT_EQ(g.s.Scene, 3) << i;
    }
  }
  EXPECT_EQ(g.s.Scene, 5);
  EXPECT_EQ(g.s.TimeLeft, 0);
  EXPECT_EQ(g.s.PlayerX, 6 * 32);  // the spare column, against the outside
  EXPECT_EQ(g.s.PlayerY, 6 * 32);  // on the outside below the spare row
  EXPECT_EQ(g.window->presents, 300);
}
