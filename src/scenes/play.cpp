// SPDX-License-Identifier: MIT
// The play scene: one call is one frame of play.
#include <string>

#include "content/stage.h"
#include "shell/cells.h"
#include "scenes/hero_moves.h"
#include "scenes/play_internal.h"
#include "scenes/scenes.h"
#include "services/draw.h"
#include "services/keygate.h"
#include "services/sound.h"

namespace lv {

namespace {

void StopForPause(Game& game) {
  SendMci(game, "stop MIDIFILE notify");
  game.state.Scene = ScenePause;
}

void SaveStage(Game& game) {
  GameState& s = game.state;
  s.SaveData[0] = s.GameTitle;
  s.SaveData[1] = s.PlayerX;
  s.SaveData[2] = s.PlayerY;
  s.SaveData[3] = s.TimeLeft;
  WriteSaveFile(game);
  s.SaveNoticeUntil = Add32(s.FrameCount, 70);
}

void HorizontalInput(Game& game) {
  GameState& s = game.state;
  if (KeyIsDown(game, s.KeyLeft)) {
    s.SpeedX = Sub16(s.SpeedX, 1);
    s.Facing = 0;
    if (s.Airborne == 0) s.Walking = kOn;
    if (s.SpeedX < Neg16(s.MaxRun)) s.SpeedX = Neg16(s.MaxRun);
  } else if (KeyIsDown(game, s.KeyRight)) {
    s.SpeedX = Add16(s.SpeedX, 1);
    s.Facing = 3;
    if (s.Airborne == 0) s.Walking = kOn;
    if (s.SpeedX > s.MaxRun) s.SpeedX = s.MaxRun;
  } else {
    // Friction applies in the air as well.
    s.SpeedX = Sub16(s.SpeedX, Sign(s.SpeedX));
    s.Walking = kOff;
  }
}

void MoveHero(Game& game) {
  GameState& s = game.state;
  MoveAcross(s);

  const bool jumpDown = KeyIsDown(game, s.KeyJump);
  if (jumpDown && s.Airborne == 0) {
    s.SpeedY = Neg16(s.JumpPower);
    s.Walking = kOff;
    s.Pose = 2;
    PlayEffect(game, s.GameFolder + s.JumpSound);
  }

  FallPose(s);
  MoveDown(s);
  // The floor probe decides Airborne every frame: its points lie in the
  // hero's bottom row, so a hero at rest is "airborne" every other frame.
  if (EitherWall(s, s.PlayerX, Add16(s.PlayerY, 31), Add16(s.PlayerX, 31), Add16(s.PlayerY, 31))) {
    s.PlayerY = CellStart(s.PlayerY);
    s.SpeedY = 0;
    s.Airborne = kOff;
    s.Pose = 0;
  } else {
    s.Airborne = kOn;
  }
}

void SpriteFrame(GameState& s) {
  int64_t frame = static_cast<int64_t>(s.Pose) + s.Facing;
  // A WalkPeriod of 0 would divide by zero in every walking frame and freeze
  // the stage; it shows no walking step instead.
  if (s.Walking != 0 && s.WalkPeriod != 0) {
    const int16_t period2 = Mul16(2, s.WalkPeriod);
    frame += IntDiv(s.FrameCount % period2, s.WalkPeriod);
  }
  s.PlayerFrame = Narrow8(frame);
}

void LoopMusic(Game& game) {
  GameState& s = game.state;
  if (s.MusicReady == 0) return;
  SendMci(game, "status MIDIFILE position");
  if (MciReplyNumber(game) >= s.MusicLength) {
    SendMci(game, "seek MIDIFILE to 0");
    SendMci(game, "play MIDIFILE notify");
  }
}

void DrawFrame(Game& game) {
  GameState& s = game.state;
  RefreshView(game);
  DrawActors(game);
  std::string time = "Time:";
  time += std::to_string(s.TimeLeft);
  PrintOutlined(game, Sub16(s.PlayerX, 36), Sub16(s.PlayerY, 91), 16, s.Colors[1], s.Colors[2], time);
  if (s.FrameCount < s.SaveNoticeUntil)
    PrintOutlined(game, Add16(s.PlayerX, 64), Add16(s.PlayerY, 104), 16, s.Colors[1], s.Colors[2], "Save...");
  PresentFollow(game);
}

}  // namespace

// Every step runs in every frame; a step that assigns Scene does not end the
// frame, and the last assignment stands.
void PlayLoop(Game& game) {
  GameState& s = game.state;

  // The pause key's hold-off is never reset here, so it also blocks new
  // presses for 30 frames.
  const bool pauseDown = KeyIsDown(game, s.KeyPause);
  const bool pauseOpen = s.KeyGate[s.KeyPause] < s.FrameCount;
  if (pauseDown && pauseOpen) {
    s.KeyGate[s.KeyPause] = Add32(s.FrameCount, 30);
    StopForPause(game);
  }

  if (!game.platform.window->IsActive()) StopForPause(game);

  if (KeyIsDown(game, s.KeySave)) SaveStage(game);

  HorizontalInput(game);
  MoveHero(game);
  SpriteFrame(s);

  MoveFlyers(game);
  MoveWalkers(game);

  LoopMusic(game);
  s.TimeLeft = Sub16(s.TimeLeft, 1);
  TestTileEvents(game);

  DrawFrame(game);
}

}  // namespace lv
