// SPDX-License-Identifier: MIT
// The key gate: held keys acting once per hold-off, the reset, the release
// gate, the start value and key codes outside the table.
#include <gtest/gtest.h>

#include <set>

#include "services/keygate.h"
#include "support/draw_game.h"

namespace {

constexpr int16_t kKey = 40;  // down arrow

// Runs frames `from` to `to`; the key is down in the frames of `held`.
// Each frame runs the press gate with `holdOff`, then (when `reset`) the
// gate reset, as the menus order them. Returns the frames that acted.
std::vector<int> PressFrames(int from, int to, const std::set<int>& held, int32_t holdOff, bool reset) {
  lvtest::DrawGame g;
  lv::GameState& s = g.s();
  s.KeyGate.Fill(10);  // the start value
  std::vector<int> acted;
  for (int f = from; f <= to; ++f) {
    s.FrameCount = f;
    g.keys->down.clear();
    if (held.count(f)) g.keys->down.insert(kKey);
    if (lv::KeyIsDown(*g.game, kKey) && s.KeyGate[kKey] < s.FrameCount) {
      s.KeyGate[kKey] = s.FrameCount + holdOff;
      acted.push_back(f);
    }
    if (reset) lv::ResetKeyGate(*g.game, static_cast<uint8_t>(kKey));
  }
  return acted;
}

std::set<int> Range(int a, int b) {
  std::set<int> r;
  for (int f = a; f <= b; ++f) r.insert(f);
  return r;
}

}  // namespace

TEST(KeyGate, PressGateTiming) {
  struct Case {
    const char* what;
    int from;
    std::set<int> held;
    int32_t holdOff;
    bool reset;
    std::vector<int> acted;
  };
  std::set<int> tapped = {20, 22, 25, 27};
  const Case cases[] = {
      {"held, hold-off 10", 15, Range(20, 45), 10, true, {20, 31, 42}},
      {"held, hold-off 30", 15, Range(20, 55), 30, true, {20, 51}},
      {"separate presses with the reset act each time", 15, tapped, 10, true, {20, 22, 25, 27}},
      {"without a reset the hold-off blocks new presses", 15, {20, 22, 25, 50, 51, 52}, 30, false, {20, 51}},
      {"held from the first frame acts from frame 11", 0, Range(0, 12), 10, true, {11}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PressFrames(c.from, 56, c.held, c.holdOff, c.reset), c.acted) << c.what;
}

TEST(KeyGate, ResetStoresTheFrameOnlyWhileTheKeyIsUp) {
  lvtest::DrawGame g;
  g.s().KeyGate.Fill(10);
  g.s().FrameCount = 77;
  g.keys->down = {kKey};
  lv::ResetKeyGate(*g.game, kKey);
  EXPECT_EQ(g.s().KeyGate[kKey], 10);
  g.keys->down.clear();
  lv::ResetKeyGate(*g.game, kKey);
  EXPECT_EQ(g.s().KeyGate[kKey], 77);
  lv::ResetKeyGate(*g.game, 255);
  EXPECT_EQ(g.s().KeyGate[255], 77);
  EXPECT_EQ(g.s().KeyGate[256], 10) << "no byte reaches the last entry";
}

TEST(KeyGate, ReleaseGateActsOnceOnReleaseOnTheRowUnderTheCursor) {
  lvtest::DrawGame g;
  lv::GameState& s = g.s();
  s.KeyGate.Fill(10);
  constexpr int16_t kDecide = 32;
  int row = 0;
  std::vector<std::pair<int, int>> acted;  // (frame, row)
  for (int f = 1; f <= 40; ++f) {
    s.FrameCount = f;
    g.keys->down.clear();
    if (f >= 20 && f <= 25) g.keys->down.insert(kDecide);
    if (f == 23) row = 3;  // the cursor moves while the key is held
    if (lv::KeyIsDown(*g.game, kDecide) && s.KeyGate[kDecide] < s.FrameCount) s.KeyGate[kDecide] = 1;
    if (s.KeyGate[kDecide] == 1 && !lv::KeyIsDown(*g.game, kDecide)) acted.emplace_back(f, row);
    lv::ResetKeyGate(*g.game, kDecide);
  }
  // Frame 1's reset stores 1, which frame 2 takes for the mark: the act at
  // frame 2 on the first row is the one the title menu shows too.
  EXPECT_EQ(acted, (std::vector<std::pair<int, int>>{{2, 0}, {26, 3}}));
}

TEST(KeyGate, CodesOutsideTheKeyboardReadAsUpWithoutAsking) {
  lvtest::DrawGame g;
  g.keys->down = {0, 255};
  for (int16_t code : {int16_t{-1}, int16_t{256}, int16_t{300}, int16_t{-32768}, int16_t{32767}})
    EXPECT_FALSE(lv::KeyIsDown(*g.game, code)) << code;
  EXPECT_EQ(g.keys->queries, 0);
  EXPECT_TRUE(lv::KeyIsDown(*g.game, 0));
  EXPECT_TRUE(lv::KeyIsDown(*g.game, 255));
  EXPECT_FALSE(lv::KeyIsDown(*g.game, 81));
  EXPECT_EQ(g.keys->queries, 3);
}
