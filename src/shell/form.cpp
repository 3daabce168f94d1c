// SPDX-License-Identifier: MIT
#include "shell/form.h"

#include <cmath>

namespace lv {

Surface MakeStoneBitmap() {
  const Color block = Rgb(195, 195, 195);
  const Color joint = Rgb(246, 246, 246);
  Surface s(150, 32, Rgb(255, 255, 255));
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) s.Set(x, y, block);
  // Courses of stone: horizontal joints nearly across the tile.
  const int courses[] = {4, 10, 16, 22, 28};
  for (int row : courses)
    for (int x = 1; x < 31; ++x) s.Set(x, row, joint);
  // Upright joints, staggered from one course to the next.
  for (int i = 0; i < 6; ++i) {
    int top = i == 0 ? 0 : courses[i - 1] + 1;
    int bottom = i < 5 ? courses[i] - 1 : 31;
    int offsets[2] = {(i % 2) ? 7 : 15, (i % 2) ? 23 : 31};
    for (int x : offsets) {
      if (x > 31) continue;
      for (int y = top; y <= bottom; ++y) s.Set(x, y, joint);
    }
  }
  // Single specks inside the blocks.
  const int specks[][2] = {{3, 2}, {20, 7}, {11, 13}, {27, 19}, {5, 25}, {18, 30}, {25, 1}, {9, 19}};
  for (auto& p : specks) s.Set(p[0], p[1], joint);
  return s;
}

Surface MakeIcon(std::vector<uint8_t>& opaque) {
  const Color white = Rgb(255, 255, 255), black = 0, mid = Rgb(128, 128, 128), dark = Rgb(42, 42, 42);
  Surface s(32, 32, 0);
  opaque.assign(32 * 32, 0);
  auto inside = [](int x, int y, double inset) {
    // Rounded square of corner radius 6 over [inset, 31 - inset].
    double lo = inset, hi = 31 - inset, r = 6 - inset;
    double cx = std::clamp<double>(x, lo + r, hi - r), cy = std::clamp<double>(y, lo + r, hi - r);
    if (x < lo || x > hi || y < lo || y > hi) return false;
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r + 0.5;
  };
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      if (!inside(x, y, 0)) continue;
      opaque[y * 32 + x] = 1;
      s.Set(x, y, inside(x, y, 1.5) ? white : black);
    }
  // The emblem: a slanted bar leaping over a step, mid grey with a dark edge.
  for (int y = 7; y <= 24; ++y)
    for (int x = 6; x <= 25; ++x) {
      int slant = x - (24 - y) / 2;
      if (slant >= 9 && slant <= 15) s.Set(x, y, (slant == 9 || slant == 15) ? dark : mid);
    }
  for (int y = 20; y <= 25; ++y)
    for (int x = 17; x <= 25; ++x) s.Set(x, y, (y == 20 || x == 17) ? dark : mid);
  return s;
}

void CreateForm(Game& game) {
  Form1& f = game.form;
  if (f.created) return;
  f.created = true;
  f.Picture1.Become<FullView>().Resize(224, 224, 0);
  f.Picture1->fillColor = static_cast<Color>(game.state.Colors[6]);
  f.Picture2.Become<LevelBitmap>().Resize(0, 0);
  f.Picture3.Resize(0, 0);
  f.Picture4 = MakeStoneBitmap();
  f.Picture5 = MakeIcon(f.IconOpaque);
  f.Client.Resize(224, 224, 0);
}

void PresentView(Game& game, int sx, int sy) {
  // The view square goes to the client area when something reads it: a
  // window that shows it, or a shot or a test after the pass. A headless
  // window shows nothing, so a headless run that takes no shots skips it.
  Form1& f = game.form;
  if (f.clientReadLater || !game.env.headless)
    BitBlt(f.Client, 0, 0, f.Client.Width(), f.Client.Height(), f.Picture1, sx, sy, RasterOp::SrcCopy);
  game.platform.window->Present(f.Client);
}

}  // namespace lv
