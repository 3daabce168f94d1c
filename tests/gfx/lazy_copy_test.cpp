// The window's client surface takes its copy of the view when something
// reads it: what it shows is the view as it was when it was presented,
// whatever happens to the view afterwards; a copy nobody will read is
// skipped.
#include <gtest/gtest.h>

#include <optional>

#include "gfx/surface.h"

using lv::Color;
using lv::Surface;

namespace {

Surface View() {
  Surface v(600, 400, 0);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 600; ++x) v.Set(x, y, static_cast<Color>(x + 1000 * y));
  return v;
}

Color At(int x, int y) { return static_cast<Color>(x + 1000 * y); }

}  // namespace

TEST(LazyCopy, ShowsTheViewAsItWasWhenShownWhateverComesAfter) {
  Surface view = View(), client(224, 224);
  client.ShowLazily(view, 100, 50, false);
  lv::FillBox(view, 0, 0, 599, 399, 7);  // the next frame draws
  EXPECT_EQ(client.Get(0, 0), At(100, 50));
  EXPECT_EQ(client.Get(223, 223), At(323, 273));

  // Replaced by a later show; read through a copy; a view moved away or
  // destroyed first.
  Surface view2 = View();
  client.ShowLazily(view2, 10, 10, false);
  client.ShowLazily(view2, 20, 30, false);
  Surface copy = client;
  EXPECT_EQ(copy.Get(5, 5), At(25, 35));
  {
    Surface moved = std::move(view2);
    lv::FillBox(moved, 0, 0, 599, 399, 9);
  }
  EXPECT_EQ(client.Get(5, 5), At(25, 35));
  std::optional<Surface> gone(View());
  client.ShowLazily(*gone, 1, 2, false);
  gone.reset();
  EXPECT_EQ(client.Get(0, 0), At(1, 2));
  // A client destroyed while it waits leaves the view free.
  Surface view3 = View();
  {
    Surface waiting(224, 224);
    waiting.ShowLazily(view3, 0, 0, false);
  }
  lv::FillBox(view3, 0, 0, 10, 10, 3);
  EXPECT_EQ(view3.Get(5, 5), 3u);
}

TEST(LazyCopy, ADroppableCopyIsSkippedWhenTheViewChangesUnread) {
  Surface view = View(), client(224, 224, 0x55);
  client.ShowLazily(view, 0, 0, true);
  lv::FillBox(view, 0, 0, 599, 399, 7);
  EXPECT_EQ(client.Get(3, 3), 0x55u) << "no copy was made";
  // Read before the view changes, it is there all the same.
  client.ShowLazily(view, 0, 0, true);
  EXPECT_EQ(client.Get(3, 3), 7u);
  lv::FillBox(view, 0, 0, 599, 399, 8);
  EXPECT_EQ(client.Get(3, 3), 7u);
}
