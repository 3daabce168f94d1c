// SPDX-License-Identifier: MIT
// The view buffer keeps what was drawn into it: the frame in which the
// end-of-stage menu's ReStart acts is drawn at the hero's new place, which
// the previous frames never refreshed, and still shows what was drawn there
// before (the level at the stage's start), not black.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <map>

#include "support/fixtures.h"
#include "support/session.h"

using namespace lvtest;

namespace {

const Json* Frame(const SessionResult& r, long long f) {
  for (const auto& t : r.trace)
    if (t["f"].Int() == f) return &t;
  return nullptr;
}

// 27 x 11 cells, walled round, the hero at column 4 and the goal at column
// 25 on the floor row.
GameSpec WalkToGoal() {
  GameSpec spec;
  std::vector<int> wall(27, 2), inside(27, 0);
  inside.front() = inside.back() = 2;
  std::vector<int> floor = inside;
  floor[4] = 1;
  floor[25] = 6;
  spec.rows.push_back(Cells(wall));
  for (int r = 1; r < 9; ++r) spec.rows.push_back(Cells(inside));
  spec.rows.push_back(Cells(floor));
  spec.rows.push_back(Cells(wall));
  spec.timeLimit = 2000;
  return spec;
}

}  // namespace

TEST(ViewBuffer, RestartFrameShowsTheLevelAtTheNewPlace) {
  TempDir home, dir, shots;
  WriteDefaultSettings(home.path);
  auto game = WriteGame(dir.path, WalkToGoal());
  auto r = RunHeadless(home.path,
                       {"--seed", "1", "--frames", "231", "--shots", shots.path.string(), "--shot-frames", "330",
                        game.string()},
                       "0\n101 Space\n102\n103 Right\n325 Space\n330\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const Json* f330 = Frame(r, 330);
  ASSERT_NE(f330, nullptr);
  EXPECT_EQ((*f330)["scene"].Int(), 3) << r.lines.back();
  SDL_Surface* s = IMG_Load((shots / "000330.png").c_str());
  ASSERT_NE(s, nullptr) << IMG_GetError();
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB24, 0);
  SDL_FreeSurface(s);
  ASSERT_NE(rgb, nullptr);
  auto at = [&](int x, int y) {
    const uint8_t* p = static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch + 3 * x;
    return lv::Rgb(p[0], p[1], p[2]);
  };
  std::map<lv::Color, int> count;
  for (int y = 0; y < 224; ++y)
    for (int x = 0; x < 224; ++x) ++count[at(x, y)];
  // The view's corner is (32, 192): the inside of the level above the wall
  // row at 128, black below the level from 160 on.
  const lv::Color empty = TestSheetColor(11), wall = TestSheetColor(12);
  EXPECT_EQ(at(0, 0), empty);
  EXPECT_EQ(at(10, 140), wall);
  EXPECT_EQ(at(10, 200), 0u);
  EXPECT_GT(count[empty], 20000);
  EXPECT_GT(count[wall], 6000);
  EXPECT_LT(count[0], 224 * 80) << "only below the level, the band and the outlines";
  SDL_FreeSurface(rgb);
}
