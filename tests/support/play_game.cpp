// SPDX-License-Identifier: MIT
#include "support/play_game.h"

#include "platform/null_platform.h"
#include "scenes/scenes.h"
#include "services/draw.h"

namespace lvtest {

// Builds a play scene directly in memory and steps it one frame at a time. The constructor gives
// the fakes to the platform, keeps raw pointers to them for the test, and fills the map and game
// state by hand instead of loading a game. PlaceHero, AddFlyer and AddWalker then edit that same
// state, and Frame runs PlayLoop on it. The raw pointers stay valid while the platform keeps the
// fakes.
PlayGame::PlayGame(const std::vector<std::vector<int>>& rows) {
  auto k = std::make_unique<FakeKeyboard>();
  auto w = std::make_unique<FakeWindow>();
  auto a = std::make_unique<FakeAudio>();
  keyboard = k.get();
  window = w.get();
  audio = a.get();
  platform.keyboard = std::move(k);
  platform.window = std::move(w);
  platform.audio = std::move(a);
  platform.text = std::make_unique<lv::NullText>();
  platform.logEnabled = true;

  const int nRows = static_cast<int>(rows.size());
  // An empty map throws here, and a row shorter than the first throws in the copy loop below.
  const int nCols = static_cast<int>(rows.at(0).size());
  // A map of 3 by 5 makes an array of 4 by 6, while LastRow and LastCol stay at 2 and 4, the last
  // cells of the map itself.
  s.TileMap.Make(nRows + 1, nCols + 1);
  for (int r = 0; r < nRows; ++r)
    for (int c = 0; c < nCols; ++c) s.TileMap.At(r, c) = static_cast<int16_t>(rows[r].at(c));
  s.LastRow = nRows - 1;
  s.LastCol = static_cast<int16_t>(nCols - 1);
  lv::SizeLevelSurfaces(game, nCols * 32 + 4, nRows * 32 + 4);

  s.Scene = lv::ScenePlay;
  s.FrameCount = 100;
  s.KeyGate.Fill(10);
  s.SoundOn = lv::kOn;
  s.MusicOn = lv::kOn;
  // Hold takes these same codes: Hold({39}) presses the key set as KeyRight.
  s.KeyJump = 32, s.KeyLeft = 37, s.KeyRight = 39, s.KeyDown = 40, s.KeyUp = 38, s.KeyPause = 81,
  s.KeySave = 82;
  for (int i = 0; i < 7; ++i) s.Colors[i] = lv::kDefaultColors[i];
  s.MaxRun = lv::kDefaultMaxRun;
  s.MaxFall = lv::kDefaultMaxFall;
  s.JumpPower = lv::kDefaultJumpPower;
  s.StompBounce = lv::kDefaultStompBounce;
  s.GameLoaded = 1;
  s.GameTitle = "Test";
  s.GameFolder = "/games/test/";
  s.JumpSound = "jump.wav";
  s.StompSound = "stomp.wav";
  s.WalkPeriod = 4;
  s.TimeLeft = 1000;
  // -1 means none yet; the Add methods increment first, so the first enemy gets index 0.
  s.LastFlyer = -1;
  s.LastWalker = -1;
}

void PlayGame::PlaceHero(int x, int y) {
  s.PlayerX = static_cast<int16_t>(x);
  s.PlayerY = static_cast<int16_t>(y);
  s.SpeedX = s.SpeedY = 0;
  s.Airborne = s.Walking = lv::kOff;
  s.Facing = 3;
  s.Pose = 0;
  s.SaveNoticeUntil = s.FrameCount;
}

// One index across the parallel arrays describes one flyer; it is returned so the test can follow
// it.
int PlayGame::AddFlyer(int x, int y, int speedX, int speedY, int alive) {
  int i = ++s.LastFlyer;
  s.FlyerX[i] = static_cast<int16_t>(x);
  s.FlyerY[i] = static_cast<int16_t>(y);
  s.FlyerSpeedX[i] = static_cast<int16_t>(speedX);
  s.FlyerSpeedY[i] = static_cast<int16_t>(speedY);
  s.FlyerAlive[i] = static_cast<int16_t>(alive);
  return i;
}

int PlayGame::AddWalker(int x, int y, float speed, int facing) {
  int i = ++s.LastWalker;
  s.WalkerX[i] = static_cast<int16_t>(x);
  s.WalkerY[i] = static_cast<int16_t>(y);
  s.WalkerSpeed[i] = speed;
  s.WalkerFacing[i] = static_cast<uint8_t>(facing);
  s.WalkerState[i] = 1;
  return i;
}

std::optional<std::string> PlayGame::Frame() {
  // Cleared before the run, so afterwards the log holds this frame's entries and not those of
  // earlier ones.
  platform.log.Clear();
  std::optional<std::string> failure;
  try {
    // Only lv::Failure becomes a result; another exception leaves Frame before FrameCount grows.
    lv::PlayLoop(game);
  } catch (const lv::Failure& e) {
    failure = e.what();
  }
  ++s.FrameCount;
  return failure;
}

}  // namespace lvtest
