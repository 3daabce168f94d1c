// SPDX-License-Identifier: MIT
// Whole headless sessions of the play scene: a small game on the command
// line, "Start" in the title menu, then scripted keys; checked on the trace
// and on shots.
#include <sys/inotify.h>
#include <unistd.h>

#include <SDL_image.h>
#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/session.h"

using namespace lvtest;

namespace {

enum Hero { X, Y, SpeedX, SpeedY, Airborne, Walking, Facing, Pose, Frame };

long long H(const Json& t, Hero k) { return t["hero"][static_cast<size_t>(k)].Int(); }

// The title's decide key pressed in frame 100 and released in 101 starts
// the stage; play runs from frame 102.
constexpr int kFirstPlay = 102;
std::string Script(const std::string& play) { return "100 Space\n101\n" + play; }

struct Session {
  TempDir home, games;
  SessionResult r;
  // Plays the map for `frames` passes after the start.
  Session(const std::vector<std::string>& rows, int frames, const std::string& play, int timeLimit = 1000,
          std::vector<std::string> extraArgs = {}) {
    WriteDefaultSettings(home.path);
    GameSpec spec;
    spec.rows = rows;
    spec.timeLimit = timeLimit;
    auto game = WriteGame(games.path, spec);
    std::vector<std::string> args = {"--seed", "7", "--frames", std::to_string(kFirstPlay - 100 + frames)};
    for (auto& a : extraArgs) args.push_back(a);
    args.push_back(game.string());
    r = RunHeadless(home.path, args, Script(play));
  }
  // The trace line of this FrameCount.
  const Json& At(int f) const { return r.trace.at(static_cast<size_t>(f - 100)); }
  bool Started() const { return r.trace.size() > 2 && At(kFirstPlay)["call"].Int() == 3; }
};

// A room of `w` x `h` cells walled all round, the start cell at (sr, sc),
// with any extra cells.
std::vector<std::string> Room(int w, int h, int sr, int sc, std::vector<std::tuple<int, int, int>> extra = {}) {
  std::vector<std::vector<int>> m(h, std::vector<int>(w, 0));
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c)
      if (r == 0 || c == 0 || r == h - 1 || c == w - 1) m[r][c] = 2;
  m[sr][sc] = 1;
  for (auto [r, c, v] : extra) m[r][c] = v;
  std::vector<std::string> rows;
  for (auto& row : m) rows.push_back(Cells(row));
  return rows;
}

#define REQUIRE_PLAY(s) \
  ASSERT_TRUE((s).Started()) << "the stage did not start: " << (s).r.err << ((s).r.lines.empty() ? "" : (s).r.lines.back())

void ExpectNoFailure(const Session& s) {
  for (size_t i = 0; i < s.r.trace.size(); ++i) EXPECT_FALSE(s.r.trace[i].Has("fail")) << s.r.lines[i];
}

}  // namespace

TEST(PlaySession, JumpArcRestingCycleAndHeldJump) {
  // Start on row 12 of a 6 x 14 room: the floor is row 13.
  Session s(Room(6, 14, 12, 2), 120, "110 Space\n111\n160 Space\n");
  REQUIRE_PLAY(s);
  ExpectNoFailure(s);
  // At rest on the floor: Airborne -1, 0, -1, ... and Pose 0.
  for (int f = kFirstPlay; f < 110; ++f) {
    EXPECT_EQ(H(s.At(f), Airborne), (f - kFirstPlay) % 2 == 0 ? -1 : 0) << f;
    EXPECT_EQ(H(s.At(f), Pose), 0) << f;
    EXPECT_EQ(H(s.At(f), Y), 384) << f;
  }
  // The jump in frame 110 rises 15, 14, ..., 1 (120 in all), then falls.
  std::vector<long long> steps;
  for (int f = 110; f < 137; ++f) steps.push_back(H(s.At(f), Y) - H(s.At(f - 1), Y));
  std::vector<long long> want;
  for (int v = -15; v <= -1; ++v) want.push_back(v);
  want.push_back(0);
  for (int v = 1; v <= 10; ++v) want.push_back(v);
  want.push_back(10);
  EXPECT_EQ(steps, want);
  ASSERT_EQ(s.At(110)["waves"].size(), 1u);
  EXPECT_NE(s.At(110)["waves"][0].text.find("jump.wav"), std::string::npos);
  // Held from 160 on: every jump starts in the frame right after a landing.
  int jumps = 0;
  for (int f = 161; f < kFirstPlay + 120; ++f) {
    bool jumped = H(s.At(f), SpeedY) == -14;
    if (jumped) {
      ++jumps;
      EXPECT_EQ(H(s.At(f - 1), Airborne), 0) << f;
      EXPECT_EQ(H(s.At(f - 1), Y), 384) << f;
      EXPECT_EQ(s.At(f)["waves"].size(), 1u);
    }
  }
  EXPECT_GE(jumps, 1);
}

TEST(PlaySession, RunningStoppingAndWalkingOffALedge) {
  // A ledge of wall cells at row 5 under columns 1 to 3; below it open space
  // down to the floor.
  std::vector<std::tuple<int, int, int>> ledge = {{5, 1, 2}, {5, 2, 2}, {5, 3, 2}};
  Session s(Room(14, 12, 4, 2, ledge), 60,
            "104 Left Right\n106 Right\n116\n122 Right\n");
  REQUIRE_PLAY(s);
  ExpectNoFailure(s);
  EXPECT_EQ(H(s.At(104), SpeedX), -1);  // both keys: left
  EXPECT_EQ(H(s.At(104), Facing), 0);
  EXPECT_EQ(H(s.At(115), SpeedX), 4);
  EXPECT_EQ(H(s.At(115), Facing), 3);
  for (int f = 116; f < 120; ++f) EXPECT_EQ(H(s.At(f), SpeedX), 119 - f) << f;
  EXPECT_EQ(H(s.At(120), SpeedX), 0);
  // Off the ledge: Walking stays -1 and Pose 0 until SpeedY reaches 2 at the
  // start of a frame.
  bool off = false, checked = false;
  for (int f = 123; f < kFirstPlay + 60; ++f) {
    const Json& t = s.At(f);
    if (H(t, Y) <= 129) continue;
    off = true;
    if (H(s.At(f - 1), SpeedY) < 2) {
      EXPECT_EQ(H(t, Walking), -1) << f;
      EXPECT_EQ(H(t, Pose), 0) << f;
    } else {
      EXPECT_EQ(H(t, Walking), 0) << f;
      EXPECT_EQ(H(t, Pose), 2) << f;
      checked = true;
      break;
    }
  }
  EXPECT_TRUE(off);
  EXPECT_TRUE(checked);
}

TEST(PlaySession, FlyerReversesAcrossAtAFlatWallAndDownAtAFlatCeiling) {
  // A flyer (cell 4) in an open middle, a full inner wall column to its
  // right and a full wall row above; the start far from it.
  std::vector<std::tuple<int, int, int>> cells = {{6, 4, 4}};
  for (int r = 1; r < 13; ++r) cells.emplace_back(r, 9, 2);
  for (int c = 1; c < 9; ++c) cells.emplace_back(2, c, 2);
  Session s(Room(16, 14, 12, 14, cells), 300, "");
  REQUIRE_PLAY(s);
  ExpectNoFailure(s);
  int wallHits = 0, ceilingHits = 0;
  for (int f = kFirstPlay + 1; f < kFirstPlay + 300; ++f) {
    // The tests look at the position before the move: the previous line's.
    const Json& a = s.At(f - 1)["flyers"][0];
    const Json& b = s.At(f)["flyers"][0];
    const long long x = a[0].Int(), y = a[1].Int();
    const bool turnX = a[2].Int() != b[2].Int(), turnY = a[3].Int() != b[3].Int();
    if (x + 31 >= 9 * 32 && x + 31 < 10 * 32 && y >= 96 && y + 31 < 12 * 32) {
      ++wallHits;
      EXPECT_TRUE(turnX) << f;
      EXPECT_FALSE(turnY) << f;
    }
    if (y >= 80 && y < 96 && x >= 32 && x + 31 < 9 * 32) {
      ++ceilingHits;
      EXPECT_FALSE(turnX) << f;
      EXPECT_TRUE(turnY) << f;
    }
  }
  EXPECT_GE(wallHits, 1);
  EXPECT_GE(ceilingHits, 1);
}

TEST(PlaySession, WalkerTurnsAtAWallAndTouchesTheHeroAtTwentyTwoToTwentySix) {
  // Row 6 is the walker's row (floor row 7); a wall at column 9 turns it and
  // it comes back to the hero standing at column 1.
  std::vector<std::tuple<int, int, int>> cells = {{6, 5, 5}, {6, 9, 2}};
  Session s(Room(12, 8, 6, 1, cells), 200, "");
  REQUIRE_PLAY(s);
  ExpectNoFailure(s);
  ASSERT_EQ(s.At(kFirstPlay)["walkers"].size(), 1u);
  bool turned = false, touched = false;
  for (int f = kFirstPlay + 1; f < kFirstPlay + 200; ++f) {
    const Json& w = s.At(f)["walkers"][0];
    const Json& before = s.At(f - 1)["walkers"][0];
    EXPECT_EQ(w[1].Int(), 6 * 32);
    if (before[2].number > 0 && w[2].number < 0) {
      turned = true;
      EXPECT_EQ(w[4].Int(), 0);
      EXPECT_GE(w[0].Int() + 31, 9 * 32) << f;  // its right edge reached the wall
      EXPECT_LT(before[0].Int() + 31, 9 * 32) << f;
    }
    if (s.At(f)["scene"].Int() == 6) {
      touched = true;
      const long long dx = w[0].Int() - H(s.At(f), X);
      EXPECT_GE(dx, 22) << f;
      EXPECT_LE(dx, 26) << f;
      EXPECT_EQ(w[3].Int(), 1);  // not stomped
      EXPECT_TRUE(s.At(f)["waves"].items.empty());
      break;
    }
  }
  EXPECT_TRUE(turned);
  EXPECT_TRUE(touched);
}

TEST(PlaySession, GoalClearsHazardMissesAndTimeRunsOut) {
  // Goal right of the start: walking right reaches it.
  Session goal(Room(10, 5, 3, 2, {{3, 5, 6}}), 60, "102 Right\n");
  REQUIRE_PLAY(goal);
  int cleared = -1;
  for (int f = kFirstPlay; f < kFirstPlay + 60; ++f)
    if (goal.At(f)["call"].Int() == 3 && goal.At(f)["scene"].Int() == 4) {
      cleared = f;
      break;
    }
  ASSERT_GT(cleared, 0);
  // The patch reached column 5: x + 21 >= 160, and not a pixel earlier.
  EXPECT_GE(H(goal.At(cleared), X) + 21, 160);
  EXPECT_LT(H(goal.At(cleared - 1), X) + 21, 160);
  EXPECT_EQ(goal.At(cleared + 1)["call"].Int(), 4);

  // Walking into a hazard is a miss; a time of 1 ends the first frame as
  // time over, which still shows the time of 0.
  Session hazard(Room(10, 5, 3, 2, {{3, 5, 3}}), 60, "102 Right\n");
  REQUIRE_PLAY(hazard);
  int missed = -1;
  for (int f = kFirstPlay; f < kFirstPlay + 60; ++f)
    if (hazard.At(f)["scene"].Int() != 3) {
      missed = f;
      break;
    }
  ASSERT_GT(missed, 0);
  EXPECT_EQ(hazard.At(missed)["scene"].Int(), 6);
  EXPECT_GE(H(hazard.At(missed), X) + 21, 160);
  Session timeUp(Room(10, 5, 3, 2), 3, "", 1);
  REQUIRE_PLAY(timeUp);
  EXPECT_EQ(timeUp.At(kFirstPlay)["scene"].Int(), 5);
  EXPECT_EQ(timeUp.At(kFirstPlay)["time"].Int(), 0);
  ExpectNoFailure(timeUp);
}

TEST(PlaySession, PauseInTheFrameThatReachesTheGoalGivesAClear) {
  // Start on the goal's left neighbour; the first frame walking right
  // reaches the goal.
  // Walk right until the patch reaches the goal, then replay with the
  // pause key pressed in that very frame.
  Session t(Room(10, 5, 3, 4, {{3, 5, 6}}), 30, "102 Right\n");
  REQUIRE_PLAY(t);
  int reach = -1;
  for (int f = kFirstPlay; f < kFirstPlay + 30; ++f)
    if (t.At(f)["scene"].Int() == 4) {
      reach = f;
      break;
    }
  ASSERT_GT(reach, 0);
  Session u(Room(10, 5, 3, 4, {{3, 5, 6}}), reach - kFirstPlay + 2,
            "102 Right\n" + std::to_string(reach) + " Right Q\n");
  REQUIRE_PLAY(u);
  EXPECT_EQ(u.At(reach)["scene"].Int(), 4);
  ASSERT_EQ(u.At(reach)["mci"].size(), 1u);
  EXPECT_EQ(u.At(reach)["mci"][0].text, "stop MIDIFILE notify");
  EXPECT_EQ(u.At(reach)["gate"]["pause"].Int(), reach + 30);
}

TEST(PlaySession, SaveKeyHeldTenFramesWritesTenTimesAndShowsTheNotice) {
  TempDir home, games;
  WriteDefaultSettings(home.path);
  int fd = inotify_init1(IN_NONBLOCK);
  inotify_add_watch(fd, home.path.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
  GameSpec spec;
  spec.title = "Test";
  spec.rows = Room(20, 5, 3, 2);
  auto game = WriteGame(games.path, spec);
  auto r = RunHeadless(home.path, {"--seed", "1", "--frames", "100", game.string()},
                       Script("110 R Right\n120 Right\n"));
  ASSERT_GT(r.trace.size(), 90u);
  ASSERT_EQ(r.trace[kFirstPlay - 100]["call"].Int(), 3) << r.err;
  int writes = 0;
  alignas(inotify_event) char buf[8192];
  for (;;) {
    ssize_t len = read(fd, buf, sizeof buf);
    if (len <= 0) break;
    for (char* p = buf; p < buf + len;) {
      auto* e = reinterpret_cast<inotify_event*>(p);
      if (e->len && std::string(e->name) == "Test.sav") ++writes;
      p += sizeof(inotify_event) + e->len;
    }
  }
  close(fd);
  EXPECT_EQ(writes, 10);
  for (int f = 110; f < 120; ++f) EXPECT_EQ(r.trace[f - 100]["notice"].Int(), f + 70) << f;
  EXPECT_EQ(r.trace[125 - 100]["notice"].Int(), 189);
  // The saved position is the one from before frame 119's movement.
  std::string bytes = ReadText(home / "Test.sav");
  ASSERT_EQ(bytes.size(), 20u);
  auto word = [&](size_t at) { return static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8)); };
  const Json& before = r.trace[118 - 100];
  EXPECT_EQ(word(10), before["hero"][0].Int());
  EXPECT_EQ(word(14), before["hero"][1].Int());
  EXPECT_EQ(word(18), before["time"].Int());
}

TEST(PlaySession, HeroOutOfTheMapAndEnemiesInWalledOuterCellsEndAsTimeOver) {
  // The right wall has a gap in the hero's row, the floor a gap below it;
  // a flyer and a walker run into the walled outer cells.
  std::vector<std::tuple<int, int, int>> cells = {{3, 11, 0}, {4, 11, 0}, {4, 10, 0},
                                                  {1, 2, 4}, {3, 1, 5}};
  Session s(Room(12, 5, 3, 6, cells), 260, "102 Right\n", 250);
  REQUIRE_PLAY(s);
  ExpectNoFailure(s);
  int end = -1;
  for (int f = kFirstPlay; f < kFirstPlay + 260; ++f)
    if (s.At(f)["call"].Int() == 3 && s.At(f)["scene"].Int() != 3) {
      end = f;
      break;
    }
  ASSERT_GT(end, 0);
  const Json& t = s.At(end);
  EXPECT_EQ(t["scene"].Int(), 5) << s.r.lines[static_cast<size_t>(end - 100)];
  EXPECT_EQ(t["time"].Int(), 0);
  EXPECT_GE(H(t, X), 12 * 32 - 32);  // out through the gap
  for (int f = kFirstPlay; f <= end; ++f) {
    for (auto& fl : s.At(f)["flyers"].items) {
      EXPECT_GE(fl[0].Int(), 0);
      EXPECT_LE(fl[0].Int(), 11 * 32);
      EXPECT_GE(fl[1].Int(), 0);
      EXPECT_LE(fl[1].Int(), 4 * 32);
    }
    for (auto& w : s.At(f)["walkers"].items) {
      EXPECT_GE(w[0].Int(), 0);
      EXPECT_LE(w[0].Int(), 11 * 32);
    }
  }
}

TEST(PlaySession, ViewShowsTheHeroAtTheCentreAndTheTimeAtTheTop) {
  TempDir shots;
  Session s(Room(10, 8, 4, 4), 4, "", 1000, {"--shots", shots.path.string(), "--shot-frames", "103"});
  REQUIRE_PLAY(s);
  SDL_Surface* raw = IMG_Load((shots.path / "000103.png").c_str());
  ASSERT_NE(raw, nullptr) << IMG_GetError();
  SDL_Surface* img = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGB24, 0);
  SDL_FreeSurface(raw);
  auto at = [&](int x, int y) {
    const uint8_t* p = static_cast<const uint8_t*>(img->pixels) + y * img->pitch + x * 3;
    return static_cast<lv::Color>(p[0] + 256 * p[1] + 65536 * p[2]);
  };
  // The test sheet's sprite block for the hero's frame sits at (8, 8) of his
  // box, which is drawn at view (96, 96).
  EXPECT_EQ(at(112, 112), TestSheetColor(static_cast<int>(H(s.At(103), Frame))));
  // Around him, the empty tile.
  EXPECT_EQ(at(97, 97), TestSheetColor(11));
  // "Time:" in white with a black outline, somewhere in its band.
  int white = 0, black = 0;
  for (int y = 5; y < 25; ++y)
    for (int x = 60; x < 140; ++x) {
      white += at(x, y) == 0xFFFFFF;
      black += at(x, y) == 0;
    }
  EXPECT_GT(white, 10);
  EXPECT_GT(black, 10);
  SDL_FreeSurface(img);
}
