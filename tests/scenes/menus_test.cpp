// SPDX-License-Identifier: MIT
// What the title and the option menus share, one table for both: the
// scrolling background and a menu style the player does not know.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/menu_shots.h"
#include "support/session.h"

using namespace lvtest;

namespace {

struct Menu {
  const char* name;
  int call;             // the scene code the main loop calls while it shows
  std::string reach;    // an input script that shows it by frame 26
};

const Menu kTitle{"title", 1, ""};
const Menu kOption{"option", 2, EnterOption(20)};

}  // namespace

// The built-in stone tile, before any game, moves one pixel right and one
// down (the title) or up (the option menu) each frame and repeats every 32.
TEST(Menus, TheBackgroundScrollsOnePixelPerFrame) {
  struct Case {
    Menu menu;
    int dy;      // the vertical step
    int y0, y1;  // the rows the background fills above the texts
  } cases[] = {{kTitle, +1, 0, 30}, {kOption, -1, 1, 100}};
  for (const auto& c : cases) {
    TempDir home;
    Shots shots;
    auto args = shots.Args("40,41,72");
    args.insert(args.begin(), {"--frames", "73"});
    auto r = RunHeadless(home.path, args, c.menu.reach);
    ASSERT_EQ(r.trace[40]["call"].Int(), c.menu.call) << c.menu.name;
    lv::Surface a = shots[40], b = shots[41], later = shots[72];
    int flat = 0, moved = 0, repeated = 0, pixels = 0;
    for (int y = c.y0; y < c.y1; ++y)
      for (int x = 0; x < 223; ++x) {
        ++pixels;
        if (a.Get(x, y) == a.Get(x + 1, y + c.dy)) ++flat;
        if (b.Get(x + 1, y + c.dy) == a.Get(x, y)) ++moved;
        if (later.Get(x, y) == a.Get(x, y)) ++repeated;
      }
    EXPECT_LT(flat, pixels) << c.menu.name << ": the pattern is not flat";
    EXPECT_EQ(moved, pixels) << c.menu.name;
    EXPECT_EQ(repeated, pixels) << c.menu.name << ": repeats every 32 frames";
    EXPECT_GT(CountColor(a, lv::Rgb(195, 195, 195), 0, c.y0, 224, c.y1), 1000) << c.menu.name;
    EXPECT_GT(CountColor(a, lv::Rgb(246, 246, 246), 0, c.y0, 224, c.y1), 100) << c.menu.name;
  }
}

// A style number past the known ones: the frames show the background only,
// and the menu's keys still act.
TEST(Menus, AnUnknownStyleShowsOnlyTheBackgroundWhileTheKeysWork) {
  struct Case {
    Menu menu;
    std::string style;  // the extension block's style line
    std::string keys;   // after the menu shows (from frame 110)
    int frames;
    long long shown[2];  // frames whose shots are looked at
    std::function<void(const SessionResult&)> keysActed;
  } cases[] = {
      {kTitle, "16\r\n0,5\r\n", "110 Up\n111\n112 Up\n113\n114 Space\n115\n", 20, {105, 112},
       [](const SessionResult& r) {
         EXPECT_EQ(r.trace[10]["cursor"].Int(), 4);
         EXPECT_EQ(r.trace[12]["cursor"].Int(), 3);
         EXPECT_EQ(r.trace[15]["scene"].Int(), 2) << "Option still acts";
       }},
      {kOption, "16\r\n0,7\r\n", EnterOption(110) + "120 Space\n121\n", 22, {118, 121},
       [](const SessionResult& r) {
         EXPECT_EQ(r.trace[18]["call"].Int(), 2);
         EXPECT_EQ(r.trace[20]["sound"].Int(), 0) << "SOUND still toggles";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.menu.name);
    TempDir home, games;
    Shots shots;
    WriteDefaultSettings(home.path);
    auto game = WriteGame(games.path, MenuGame("Test", c.style));
    auto args = shots.Args(std::to_string(c.shown[0]) + "," + std::to_string(c.shown[1]));
    args.insert(args.begin(), {"--frames", std::to_string(c.frames), game.string()});
    auto r = RunHeadless(home.path, args, c.keys);
    ASSERT_EQ(r.trace[0]["loaded"].Int(), 1) << r.err;
    c.keysActed(r);
    for (long long f : c.shown)
      EXPECT_EQ(CountColor(shots[f], TestSheetColor(11), 0, 0, 224, 224), 224 * 224) << "f " << f;
  }
}
