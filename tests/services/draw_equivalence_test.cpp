// The memory-bounded level image and view window against plain surfaces
// that store every pixel of the level: the same frames, pixel for pixel.
#include <gtest/gtest.h>

#include "services/draw.h"
#include "support/draw_game.h"

namespace {

using lv::Game;

std::vector<std::vector<int>> Level(int cols, int rows) {
  std::vector<std::vector<int>> m(rows, std::vector<int>(cols, 0));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      if (r == 0 || c == 0 || r == rows - 1 || c == cols - 1) m[r][c] = 2;
      else if ((r * 7 + c * 3) % 5 == 0) m[r][c] = 7 + (r + c) % 12;  // decorations
      else if ((r + c) % 9 == 0) m[r][c] = 3;
    }
  m[rows / 2][cols / 2] = 6;
  return m;
}

void MenuFrame(Game& g, int frame) {
  lv::GameState& s = g.state;
  lv::BeginMenuView(g);
  const int shift = frame % 32;
  for (int r = -1; r <= 7; ++r)
    for (int c = -1; c <= 7; ++c)
      lv::BitBlt(g.form.Picture1, 32 * c + shift, 32 * r + shift, 32, 32, g.form.Picture4, 32, 0, lv::RasterOp::SrcCopy);
  lv::DrawSkinPart(g, 3);
  lv::DrawCircle(g.form.Picture1, 80, 130 + 20 * (frame % 5), 5, static_cast<lv::Color>(s.Colors[6]));
  lv::PrintOutlined(g, 100, 120, 14, s.Colors[1], s.Colors[2], "Start");
  lv::PrintOutlined(g, 100, 140, 14, s.Colors[1], s.Colors[3], "Load");
  lv::PrintOutlined(g, 40, 60, 18, s.Colors[1], s.Colors[2], "ゲームの題名");
  lv::PresentMenu(g);
}

void PlayFrame(Game& g, int frame, int width, int height) {
  lv::GameState& s = g.state;
  // The hero sweeps from beyond the top-left corner to beyond the
  // bottom-right one, so the view square crosses every edge.
  s.PlayerX = static_cast<int16_t>(-60 + (width + 120) * frame / 40);
  s.PlayerY = static_cast<int16_t>(-40 + (height + 80) * frame / 40);
  s.PlayerFrame = static_cast<uint8_t>(frame % 7);
  for (int i = 0; i <= s.LastWalker; ++i) {
    s.WalkerX[i] = static_cast<int16_t>((i * 37 + frame * 5) % (width + 64) - 32);
    s.WalkerY[i] = static_cast<int16_t>((i * 53) % height);
    s.WalkerFacing[i] = static_cast<uint8_t>((i + frame / 4) % 2);
    s.WalkerState[i] = static_cast<int16_t>((i + frame) % 7 == 0 ? 2 : (i % 5 == 4 ? 0 : 1));
  }
  for (int i = 0; i <= s.LastFlyer; ++i) {
    s.FlyerX[i] = static_cast<int16_t>((i * 71 + frame * 3) % width);
    s.FlyerY[i] = static_cast<int16_t>((i * 29 + frame * 7) % (height + 32) - 16);
    s.FlyerAlive[i] = static_cast<int16_t>((i + frame / 6) % 4 != 0);
  }
  lv::RefreshView(g);
  lv::DrawActors(g);
  lv::PrintOutlined(g, static_cast<int16_t>(s.PlayerX - 36), static_cast<int16_t>(s.PlayerY - 91), 16, s.Colors[1],
                    s.Colors[2], std::to_string(1000 - frame));
  if (frame % 3 == 0) {
    // A panel like the pause scene's, reaching 20 pixels past the view.
    lv::FillBox(g.form.Picture1, s.PlayerX - 96, s.PlayerY + 44, s.PlayerX + 148, s.PlayerY + 104,
                static_cast<lv::Color>(s.Colors[0]));
    lv::PrintOutlined(g, static_cast<int16_t>(s.PlayerX - 76), static_cast<int16_t>(s.PlayerY + 54), 14, s.Colors[1],
                      s.Colors[2], "PauseKey : Resume");
  }
  lv::PresentFollow(g);
}

struct Pair {
  Pair(int cols, int rows) : width(32 * cols), height(32 * rows) {
    for (int i = 0; i < 2; ++i) {
      Game& g = *(i ? ref.game : bounded.game);
      lvtest::LoadMap(g, Level(cols, rows), i == 1);
      lv::BitBlt(g.form.Picture4, 32, 0, 32, 32, g.form.Picture3, 352, 0, lv::RasterOp::SrcCopy);
      lv::SkinPart p;
      p.SrcX = 400;
      p.SrcY = 10;
      p.DstX = 150;
      p.DstY = 20;
      p.Width = 60;
      p.Height = 30;
      g.state.SkinParts[3] = p;
      g.state.LastWalker = 11;
      g.state.LastFlyer = 6;
    }
  }
  lvtest::DrawGame bounded{true}, ref{true};
  int width, height;

  // The first frame whose presented pixels differ, or -1.
  void Compare(int frame) {
    const lv::Surface& a = bounded.f().Client;
    const lv::Surface& b = ref.f().Client;
    for (int y = 0; y < 224; ++y)
      for (int x = 0; x < 224; ++x)
        ASSERT_EQ(a.Get(x, y), b.Get(x, y)) << "frame " << frame << " at " << x << "," << y;
  }
};

}  // namespace

TEST(DrawEquivalence, BoundedAndFullSizeSurfacesPresentTheSameFrames) {
  Pair p(12, 9);
  int frame = 0;
  auto menus = [&](int n) {
    for (int i = 0; i < n; ++i, ++frame) {
      MenuFrame(*p.bounded.game, frame);
      MenuFrame(*p.ref.game, frame);
      p.Compare(frame);
    }
  };
  auto play = [&](int from, int to) {
    for (int k = from; k <= to; ++k, ++frame) {
      PlayFrame(*p.bounded.game, k, p.width, p.height);
      PlayFrame(*p.ref.game, k, p.width, p.height);
      p.Compare(frame);
    }
  };
  menus(3);
  play(0, 40);
  menus(2);
  play(10, 30);
}

TEST(DrawEquivalence, SmallLevelPlaysTheSameFramesWithBlackBeyondIt) {
  Pair p(5, 4);
  for (int k = 0; k <= 40; ++k) {
    PlayFrame(*p.bounded.game, k, p.width, p.height);
    PlayFrame(*p.ref.game, k, p.width, p.height);
    p.Compare(k);
  }
  // The last corner lies beyond the level: the whole window is black but
  // for what overlaps the level.
  EXPECT_EQ(p.bounded.f().Client.Get(223, 223), 0u);
}
