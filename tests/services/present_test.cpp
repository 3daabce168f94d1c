// SPDX-License-Identifier: MIT
// The present step copies the view square into the client area whenever
// something reads it (a window that shows it, a shot or a test after the
// pass), as it was at the present, whatever the view does next; a headless
// run that nobody reads skips the copy.
#include <gtest/gtest.h>

#include "services/draw.h"
#include "shell/form.h"
#include "support/draw_game.h"

namespace {

lv::Color At(int x, int y) { return static_cast<lv::Color>(x + 1000 * y); }

}  // namespace

TEST(Present, TheViewSquareReachesTheClientWhenSomethingReadsIt) {
  struct Case {
    bool headless, readLater, copied;
  };
  for (const Case& c : {Case{true, true, true}, Case{false, false, true}, Case{false, true, true},
                        Case{true, false, false}}) {
    lvtest::DrawGame g;
    g.game->env.headless = c.headless;
    g.f().clientReadLater = c.readLater;
    lvtest::LoadMap(*g.game, std::vector<std::vector<int>>(12, std::vector<int>(20, 0)));
    lv::Canvas& view = g.f().Picture1;
    for (int y = 0; y < 384; ++y)
      for (int x = 0; x < 640; ++x) view.Set(x, y, At(x, y));
    lv::FillBox(g.f().Client, 0, 0, 223, 223, 0x55);
    lv::PresentView(*g.game, 100, 50);
    lv::FillBox(view, 0, 0, 639, 383, 7);  // the next frame draws
    const lv::Surface& client = g.f().Client;
    EXPECT_EQ(client.Get(0, 0), c.copied ? At(100, 50) : 0x55u) << c.headless << c.readLater;
    EXPECT_EQ(client.Get(223, 223), c.copied ? At(323, 273) : 0x55u) << c.headless << c.readLater;
  }
}
