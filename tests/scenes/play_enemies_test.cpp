// SPDX-License-Identifier: MIT
// Flyers, walkers and the tile events of the play frame.
#include <gtest/gtest.h>

#include "support/play_game.h"

using lvtest::PlayGame;

namespace {

constexpr int kPause = 81;

using Map = std::vector<std::vector<int>>;

Map Filled(int w, int h, int code) { return Map(h, std::vector<int>(w, code)); }

Map Room(int w, int h) {
  Map m = Filled(w, h, 0);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c)
      if (r == 0 || c == 0 || r == h - 1 || c == w - 1) m[r][c] = 2;
  return m;
}

}  // namespace

// --- Flyers ---------------------------------------------------------------

struct FlyerCase {
  const char* name;
  std::vector<std::pair<int, int>> walls;  // (row, col)
  int x, y, sx, sy;                         // at the start of the frame
  int wantSx, wantSy;
};

TEST(PlayFlyers, WallsReflectEachSpeedByItsOwnPairs) {
  const FlyerCase cases[] = {
      // An inner wall column covering both of the flyer's rows, on its right.
      {"flat wall right", {{2, 7}, {3, 7}, {4, 7}, {5, 7}}, 194, 96, 4, 3, -4, 3},
      // A wall row covering both columns, above.
      {"flat ceiling", {{4, 3}, {4, 4}, {4, 5}, {4, 6}}, 128, 159, 3, -2, 3, 2},
      // One wall cell under the bottom-right corner only.
      {"lone corner", {{4, 5}}, 130, 98, 4, 3, -4, -3},
      // An inner corner: three of the four corners in walls; every pair
      // fires, each speed is negated twice and the flyer goes on.
      {"inner corner", {{3, 5}, {4, 4}, {4, 5}}, 130, 98, 4, 3, 4, 3},
  };
  for (const auto& c : cases) {
    Map m = Room(14, 10);
    for (auto [r, col] : c.walls) m[r][col] = 2;
    PlayGame g(m);
    g.PlaceHero(32, 256);
    int i = g.AddFlyer(c.x, c.y, c.sx, c.sy);
    ASSERT_FALSE(g.Frame()) << c.name;
    EXPECT_EQ(g.s.FlyerSpeedX[i], c.wantSx) << c.name;
    EXPECT_EQ(g.s.FlyerSpeedY[i], c.wantSy) << c.name;
    EXPECT_EQ(g.s.FlyerX[i], c.x + c.wantSx) << c.name;  // moved after the tests
    EXPECT_EQ(g.s.FlyerY[i], c.y + c.wantSy) << c.name;
  }
}

TEST(PlayFlyers, WithEmptyOuterCellsTheBorderTestsTurnItBackTheFrameAfter) {
  // 10 x 8 empty cells: outer width 324, so the test across is x > 256.
  PlayGame g(Filled(10, 8, 0));
  g.PlaceHero(128, 96);
  int right = g.AddFlyer(254, 96, 4, 3);
  int left = g.AddFlyer(34, 96, -4, 3);
  int bottom = g.AddFlyer(128, 190, 2, 3);  // outer height 260: y > 192
  ASSERT_FALSE(g.Frame());
  EXPECT_EQ(g.s.FlyerX[right], 258);  // reaches into the last column
  EXPECT_EQ(g.s.FlyerX[left], 30);    // reaches into column 0
  EXPECT_EQ(g.s.FlyerY[bottom], 193);
  ASSERT_FALSE(g.Frame());
  EXPECT_EQ(g.s.FlyerSpeedX[right], -4);
  EXPECT_EQ(g.s.FlyerX[right], 254);
  EXPECT_EQ(g.s.FlyerSpeedX[left], 4);
  EXPECT_EQ(g.s.FlyerX[left], 34);
  EXPECT_EQ(g.s.FlyerSpeedY[bottom], -3);
  EXPECT_EQ(g.s.FlyerSpeedY[right], 3);
}

TEST(PlayFlyers, TouchNeedsAliveAndLessThanTwentyOnBothAxes) {
  struct Case {
    int dx, dy, alive, scene;
  } cases[] = {{19, 19, 1, 6}, {-19, -19, 1, 6}, {20, 0, 1, 3}, {0, -20, 1, 3}, {0, 0, 0, 3}};
  for (const auto& c : cases) {
    PlayGame g(Room(14, 10));
    g.PlaceHero(160, 160);
    // The flyer moves (2, 3) first; place it so that it ends at the offset.
    int i = g.AddFlyer(160 + c.dx - 2, 160 + c.dy - 3, 2, 3, c.alive);
    ASSERT_FALSE(g.Frame());
    ASSERT_EQ(g.s.FlyerX[i], 160 + c.dx);
    EXPECT_EQ(g.s.Scene, c.scene) << c.dx << "," << c.dy << " alive " << c.alive;
  }
}

TEST(PlayFlyers, DeadFlyersStillMoveAndBounce) {
  PlayGame g(Filled(10, 8, 0));
  g.PlaceHero(128, 96);
  int i = g.AddFlyer(254, 96, 4, 3, 0);
  ASSERT_FALSE(g.Frame());
  ASSERT_FALSE(g.Frame());
  EXPECT_EQ(g.s.FlyerSpeedX[i], -4);
  EXPECT_EQ(g.s.FlyerX[i], 254);
}

// --- Walkers --------------------------------------------------------------

TEST(PlayWalkers, TurnAtAWallInTheirRowAndAtAGapUnderACorner) {
  for (bool gap : {false, true}) {
    Map m = Room(14, 6);
    if (gap)
      m[5][8] = 0;  // a hole in the floor under column 8
    else
      m[4][8] = 2;  // a wall in the walker's row
    PlayGame g(m);
    g.PlaceHero(32, 128);
    int i = g.AddWalker(220, 128, 2.0f);
    std::vector<int> xs;
    for (int k = 0; k < 6; ++k) {
      ASSERT_FALSE(g.Frame());
      xs.push_back(g.s.WalkerX[i]);
      if (g.s.WalkerSpeed[i] < 0) break;
    }
    // Turns in the first frame whose new position probes column 8 (x + 31
    // = 257), hanging one step into it.
    EXPECT_EQ(xs, (std::vector<int>{222, 224, 226})) << gap;
    EXPECT_EQ(g.s.WalkerFacing[i], 0);
    ASSERT_FALSE(g.Frame());
    EXPECT_EQ(g.s.WalkerX[i], 224);
    EXPECT_EQ(g.s.WalkerY[i], 128);  // never falls
  }
}

TEST(PlayWalkers, MoveRoundsTheFloatSumHalfToEven) {
  struct Case {
    int x;
    float speed;
    int want;
  } cases[] = {{100, 2.5f, 102}, {101, 2.5f, 104}, {100, 1.5f, 102}, {101, 1.5f, 102}, {100, 2.51f, 103},
               {100, -2.5f, 98}, {101, -1.5f, 100}};
  for (const auto& c : cases) {
    PlayGame g(Room(14, 6));
    g.PlaceHero(32, 128);
    int i = g.AddWalker(c.x, 128, c.speed, c.speed > 0 ? 1 : 0);
    ASSERT_FALSE(g.Frame());
    EXPECT_EQ(g.s.WalkerX[i], c.want) << c.x << " + " << c.speed;
  }
}

TEST(PlayWalkers, BorderTestTurnsAWalkerWhoseGroundRunsIntoTheLastColumn) {
  // Outer cells empty, ground of start cells (neither empty nor wall) under
  // the walker's row.
  Map m = Filled(10, 6, 0);
  for (int c = 0; c < 10; ++c) m[4][c] = 1;
  PlayGame g(m);
  g.PlaceHero(64, 0);
  int i = g.AddWalker(254, 96, 3.0f);
  ASSERT_FALSE(g.Frame());
  EXPECT_EQ(g.s.WalkerX[i], 257);
  ASSERT_FALSE(g.Frame());
  EXPECT_EQ(g.s.WalkerX[i], 254);
  EXPECT_EQ(g.s.WalkerSpeed[i], -3.0f);
  EXPECT_EQ(g.s.WalkerFacing[i], 0);
}

// The walker stands still (speed 0) on ground the hero passes through (start
// cells), the hero hangs in the air at rest, so in the first frame nothing
// but the tests moves.
struct Meeting {
  int dx, dy;
  enum { None, Stomp, Touch } want;
};

TEST(PlayWalkers, StompWindowBeatsTheTouchWindow) {
  const Meeting cases[] = {
      {21, 0, Meeting::Stomp},  {-21, 0, Meeting::Stomp}, {0, 31, Meeting::Stomp},   {0, -31, Meeting::Stomp},
      {21, 31, Meeting::Stomp}, {22, 0, Meeting::Touch},  {-22, 0, Meeting::Touch},  {26, 17, Meeting::Touch},
      {-26, -17, Meeting::Touch}, {26, 18, Meeting::None}, {27, 0, Meeting::None},   {0, 32, Meeting::None},
      {22, 18, Meeting::None},
  };
  for (const auto& c : cases) {
    Map m = Filled(14, 10, 0);
    for (int col = 0; col < 14; ++col) m[5][col] = 1;
    PlayGame g(m);
    const int wx = 192, wy = 128;
    g.PlaceHero(wx + c.dx, wy + c.dy);
    int i = g.AddWalker(wx, wy, 0.0f);
    ASSERT_FALSE(g.Frame());
    ASSERT_EQ(g.s.WalkerX[i], wx);
    ASSERT_EQ(g.s.PlayerY, wy + c.dy);
    const std::string where = std::to_string(c.dx) + "," + std::to_string(c.dy);
    if (c.want == Meeting::Stomp) {
      EXPECT_EQ(g.s.WalkerState[i], 2) << where;
      EXPECT_EQ(g.s.SpeedY, -10) << where;
      EXPECT_EQ(g.s.Airborne, -1) << where;
      EXPECT_EQ(g.platform.log.waves, std::vector<std::string>{"/games/test/stomp.wav"}) << where;
      EXPECT_EQ(g.s.Scene, 3) << where;
    } else {
      EXPECT_EQ(g.s.WalkerState[i], 1) << where;
      EXPECT_TRUE(g.platform.log.waves.empty()) << where;
      EXPECT_EQ(g.s.Scene, c.want == Meeting::Touch ? 6 : 3) << where;
    }
  }
}

TEST(PlayWalkers, AfterATouchNoLaterWalkerOfThatFrameCanBeStomped) {
  Map m = Filled(14, 10, 0);
  for (int col = 0; col < 14; ++col) m[5][col] = 1;
  PlayGame g(m);
  g.PlaceHero(192, 128);
  int toucher = g.AddWalker(192 + 24, 128, 0.0f);
  int under = g.AddWalker(192, 128, 0.0f);
  ASSERT_FALSE(g.Frame());
  EXPECT_EQ(g.s.Scene, 6);
  EXPECT_EQ(g.s.WalkerState[toucher], 1);
  EXPECT_EQ(g.s.WalkerState[under], 1);  // touched, not stomped
  EXPECT_TRUE(g.platform.log.waves.empty());

  // The other way round both happen: a stomp, then a touch.
  PlayGame h(m);
  h.PlaceHero(192, 128);
  int first = h.AddWalker(192, 128, 0.0f);
  int second = h.AddWalker(192 + 24, 128, 0.0f);
  ASSERT_FALSE(h.Frame());
  EXPECT_EQ(h.s.WalkerState[first], 2);
  EXPECT_EQ(h.s.WalkerState[second], 1);
  EXPECT_EQ(h.s.Scene, 6);
  EXPECT_EQ(h.platform.log.waves.size(), 1u);
}

TEST(PlayWalkers, FlyerTouchAndStompInOneFrameBothCount) {
  Map m = Filled(14, 10, 0);
  for (int col = 0; col < 14; ++col) m[5][col] = 1;
  PlayGame g(m);
  g.PlaceHero(192, 128);
  g.AddFlyer(190, 125, 2, 3);
  int w = g.AddWalker(192, 128, 0.0f);
  ASSERT_FALSE(g.Frame());
  EXPECT_EQ(g.s.WalkerState[w], 2);
  EXPECT_EQ(g.platform.log.waves.size(), 1u);
  EXPECT_EQ(g.s.Scene, 6);
}

TEST(PlayWalkers, StompedWalkersNeitherMoveNorTouch) {
  Map m = Filled(14, 10, 0);
  for (int col = 0; col < 14; ++col) m[5][col] = 1;
  PlayGame g(m);
  g.PlaceHero(192, 128);
  int w = g.AddWalker(192, 128, 2.0f);
  g.s.WalkerState[w] = 2;
  ASSERT_FALSE(g.Frame());
  EXPECT_EQ(g.s.WalkerX[w], 192);
  EXPECT_EQ(g.s.Scene, 3);
}

// --- Enemies at the map's walled edge --------------------------------------

TEST(PlayEnemies, EnemiesInFullyWalledOuterCellsStayInsideAndPlayGoesOn) {
  PlayGame g(Room(12, 8));
  g.PlaceHero(5 * 32, 6 * 32);
  g.s.TimeLeft = 400;
  int fl = g.AddFlyer(40, 40, -4, -3);
  int fr = g.AddFlyer(300, 150, 4, 3);
  int wl = g.AddWalker(40, 6 * 32, -3.0f, 0);
  int wr = g.AddWalker(280, 6 * 32, 3.0f, 1);
  bool flyerOut = false;
  for (int k = 0; k < 400; ++k) {
    auto fail = g.Frame();
    ASSERT_FALSE(fail) << k << ": " << *fail;
    for (int i : {fl, fr}) {
      ASSERT_GE(g.s.FlyerX[i], 0) << k;
      ASSERT_LE(g.s.FlyerX[i], 32 * 11) << k;
      ASSERT_GE(g.s.FlyerY[i], 0) << k;
      ASSERT_LE(g.s.FlyerY[i], 32 * 7) << k;
      if (g.s.FlyerX[i] < 32 || g.s.FlyerY[i] < 32) flyerOut = true;
    }
    for (int i : {wl, wr}) {
      ASSERT_GE(g.s.WalkerX[i], 0) << k;
      ASSERT_LE(g.s.WalkerX[i], 32 * 11) << k;
      ASSERT_EQ(g.s.WalkerFacing[i], g.s.WalkerSpeed[i] > 0 ? 1 : 0) << k;
    }
    g.s.Scene = 3;  // enemies may touch the hero; keep the stage running
  }
  EXPECT_TRUE(flyerOut);  // the cancelling rule still lets them into the outer cells
  EXPECT_EQ(g.s.TimeLeft, 0);
  EXPECT_EQ(g.window->presents, 400);
}

TEST(PlayEnemies, NoEnemiesMeansNothingToDo) {
  PlayGame g(Room(6, 6));
  g.PlaceHero(64, 128);
  ASSERT_FALSE(g.Frame());
  EXPECT_EQ(g.s.Scene, 3);
}

// --- Tile events ------------------------------------------------------------

TEST(PlayTiles, GoalCountsOnlyWhenTheMiddlePatchReachesIntoIt) {
  // The goal cell at row 3, column 5: x 160..191, y 96..127. Offsets of the
  // hero from the cell's corner.
  struct Case {
    int dx, dy;
    bool clear;
  } cases[] = {
      {-22, 0, false}, {-21, 0, true},    // 10 / 11 pixels across from the left
      {22, 0, false},  {21, 0, true},     // from the right
      {0, -17, false}, {0, -16, true},    // 15 / 16 from above
      {0, 17, false},  {0, 16, true},     // from below
  };
  for (const auto& c : cases) {
    Map m = Filled(12, 8, 0);
    m[3][5] = 6;
    PlayGame g(m);
    g.PlaceHero(160 + c.dx, 96 + c.dy);
    ASSERT_FALSE(g.Frame());
    ASSERT_EQ(g.s.PlayerY, 96 + c.dy);
    EXPECT_EQ(g.s.Scene, c.clear ? 4 : 3) << c.dx << "," << c.dy;
  }
}

TEST(PlayTiles, HazardBeatsTimeOverWhichBeatsTheGoalWhichBeatsPause) {
  struct Case {
    bool hazard;
    int time;
    bool pause;
    int scene;
  } cases[] = {{false, 100, false, 4}, {false, 1, false, 5}, {true, 1, false, 6},
               {true, 100, false, 6},  {false, 100, true, 4}, {false, 2, false, 4}};
  for (const auto& c : cases) {
    Map m = Filled(12, 8, 0);
    m[3][5] = 6;
    if (c.hazard) m[3][6] = 3;
    PlayGame g(m);
    g.PlaceHero(160 + 11, 96);  // patch from 181 to 192: goal and the cell right of it
    g.s.TimeLeft = static_cast<int16_t>(c.time);
    if (c.pause) g.Hold({kPause});
    ASSERT_FALSE(g.Frame());
    EXPECT_EQ(g.s.Scene, c.scene) << c.hazard << " " << c.time << " " << c.pause;
    if (c.pause) {
      EXPECT_EQ(g.platform.log.mci, std::vector<std::string>{"stop MIDIFILE notify"});
    }
  }
}

TEST(PlayTiles, GoalBeatsAnEnemyTouchInTheSameFrame) {
  Map m = Filled(12, 8, 0);
  m[3][5] = 6;
  PlayGame g(m);
  g.PlaceHero(160, 96);
  g.AddFlyer(158, 93, 2, 3);
  ASSERT_FALSE(g.Frame());
  EXPECT_EQ(g.s.Scene, 4);
}

TEST(PlayTiles, TimeLimitOfOneEndsTheFirstFrameAndStillDraws) {
  PlayGame g(Room(6, 6));
  g.PlaceHero(64, 128);
  g.s.TimeLeft = 1;
  ASSERT_FALSE(g.Frame());
  EXPECT_EQ(g.s.Scene, 5);
  EXPECT_EQ(g.s.TimeLeft, 0);
  EXPECT_EQ(g.window->presents, 1);
}
