// SPDX-License-Identifier: MIT
// The end of a stage: the outcome, the hero's last hop after a loss, the
// growing band and the menu "ReStart", "Load", "Return Main".
#include <cmath>
#include <string>

#include "content/stage.h"
#include "shell/cells.h"
#include "scenes/hero_moves.h"
#include "scenes/scenes.h"
#include "services/draw.h"
#include "services/keygate.h"
#include "services/sound.h"

namespace lv {

namespace {

void StopTune(Game& game) { SendMci(game, "stop MIDIFILE notify"); }

// The one-time work of a stage's end. The stop goes out whatever the music
// switches hold.
void Enter(Game& game) {
  GameState& s = game.state;
  if (s.Scene == SceneCleared) {
    s.Scene = SceneClearShown;
    s.MenuCursor = 0;
    s.EndFrame = s.FrameCount;
    PlayEffect(game, s.GameFolder + s.ClearSound);
    StopTune(game);
    s.CurtainHalf = 0;
    // A clear uses the save up; a deletion that fails leaves it, and "Load".
    if (SaveSlotExists(game)) DeleteSaveFile(game);
    return;
  }
  s.Scene = s.Scene == SceneTimeUp ? SceneTimeUpShown : SceneMissShown;
  s.PlayerFrame = 6;
  // -7 to -10 pixels a frame, each a quarter of the time.
  const float r = game.rng.Next();
  s.SpeedY = ToInt16(std::floor(r * -4.0f) - 6.0f);
  s.EndFrame = s.FrameCount;
  PlayEffect(game, s.GameFolder + s.MissSound);
  StopTune(game);
  s.CurtainHalf = 0;
  // The cursor stays on the row that began the stage.
}

// The play frame's hero movement without input, jump or sprite frame. The
// floor also catches the hero where the view's bottom edge meets the
// level's, so a hero who fell through a hole comes to rest in sight; each
// catch takes one step off the sideways drift.
void LastHop(GameState& s) {
  MoveAcross(s);
  FallPose(s);
  MoveDown(s);

  // The wall cells are looked up even when the bottom line alone lands him.
  const bool wall = EitherWall(s, s.PlayerX, Add16(s.PlayerY, 31), Add16(s.PlayerX, 31), Add16(s.PlayerY, 31));
  const int64_t bottomLine = Sub32(Mul32(32, s.LastRow), 96);
  if (wall || s.PlayerY > bottomLine) {
    s.PlayerY = CellStart(s.PlayerY);
    s.SpeedY = 0;
    s.Airborne = kOff;
    s.Pose = 0;
    s.SpeedX = Sub16(s.SpeedX, Sign(s.SpeedX));
  } else {
    s.Airborne = kOn;
  }
}

// The decide key acts on its release, on the row under the cursor then.
void Decide(Game& game) {
  GameState& s = game.state;
  switch (s.MenuCursor) {
    case 0:
      StartStage(game, 0);
      s.KeyGate[s.KeyJump] = 0;
      s.Scene = ScenePlay;
      PlayMenuSound(game, s.DecideSound);
      break;
    case 1:
      // Without a slot the release is spent and nothing happens.
      if (SaveSlotExists(game)) {
        StartStage(game, -1);
        s.KeyGate[s.KeyJump] = 0;
        s.Scene = ScenePlay;
        PlayMenuSound(game, s.DecideSound);
      }
      break;
    case 2:
      s.Scene = SceneTitle;
      s.KeyGate[s.KeyJump] = 0;
      s.MenuCursor = 0;
      PlayMenuSound(game, s.DecideSound);
      break;
    default:
      break;
  }
}

// The band and the menu keys, from age 31 on.
void BandAndKeys(Game& game, int32_t age) {
  GameState& s = game.state;
  if (age < 50) s.CurtainHalf = Add16(s.CurtainHalf, 2);

  FillBox(game.form.Picture1, Sub16(s.PlayerX, 96), Add16(Sub16(s.PlayerY, s.CurtainHalf), 84),
          Add16(s.PlayerX, 148), Add16(Add16(s.PlayerY, s.CurtainHalf), 84), static_cast<Color>(s.Colors[0]));

  if (KeyIsDown(game, s.KeyDown) && s.KeyGate[s.KeyDown] < s.FrameCount) {
    s.KeyGate[s.KeyDown] = Add32(s.FrameCount, 10);
    s.MenuCursor = Add16(s.MenuCursor, 1);
    if (s.MenuCursor == 3) s.MenuCursor = 0;
    PlayMenuSound(game, s.CursorSound);
  }
  if (KeyIsDown(game, s.KeyUp) && s.KeyGate[s.KeyUp] < s.FrameCount) {
    s.KeyGate[s.KeyUp] = Add32(s.FrameCount, 10);
    s.MenuCursor = Sub16(s.MenuCursor, 1);
    if (s.MenuCursor == -1) s.MenuCursor = 2;
    PlayMenuSound(game, s.CursorSound);
  }

  if (KeyIsDown(game, s.KeyJump) && s.KeyGate[s.KeyJump] < s.FrameCount) s.KeyGate[s.KeyJump] = 1;
  if (s.KeyGate[s.KeyJump] == 1 && !KeyIsDown(game, s.KeyJump)) Decide(game);

  // Only the frames in which the menu takes keys reset their gates.
  ResetKeyGate(game, Narrow8(s.KeyJump));
  ResetKeyGate(game, Narrow8(s.KeyUp));
  ResetKeyGate(game, Narrow8(s.KeyDown));
}

void DrawMenu(Game& game) {
  GameState& s = game.state;
  DrawCircle(game.form.Picture1, Sub16(s.PlayerX, 36), Add16(Add16(s.PlayerY, Mul16(s.MenuCursor, 20)), 64), 5,
             static_cast<Color>(s.Colors[6]));
  const int16_t x = Sub16(s.PlayerX, 16);
  PrintOutlined(game, x, Add16(s.PlayerY, 54), 14, s.Colors[1], s.Colors[2], "ReStart");
  const int32_t loadColor = SaveSlotExists(game) ? s.Colors[2] : s.Colors[3];
  PrintOutlined(game, x, Add16(s.PlayerY, 74), 14, s.Colors[1], loadColor, "Load");
  PrintOutlined(game, x, Add16(s.PlayerY, 94), 14, s.Colors[1], s.Colors[2], "Return Main");
}

void DrawOutcome(Game& game) {
  GameState& s = game.state;
  switch (s.Scene) {
    case SceneClearShown:
      PrintOutlined(game, Sub16(s.PlayerX, 46), Sub16(s.PlayerY, 46), 40, s.Colors[1], s.Colors[2], "Clear");
      break;
    case SceneTimeUpShown:
      PrintOutlined(game, Sub16(s.PlayerX, 81), Sub16(s.PlayerY, 26), 34, s.Colors[1], s.Colors[2], "Time Over");
      break;
    case SceneMissShown:
      PrintOutlined(game, Sub16(s.PlayerX, 46), Sub16(s.PlayerY, 46), 40, s.Colors[1], s.Colors[2], "Miss !");
      break;
    default:
      break;
  }
}

}  // namespace

// Runs for scene codes 4 to 9; 4 to 6 last this one call.
void EndLoop(Game& game) {
  GameState& s = game.state;

  if (s.Scene == SceneCleared || s.Scene == SceneTimeUp || s.Scene == SceneMissed) Enter(game);

  if (s.Scene == SceneTimeUpShown || s.Scene == SceneMissShown) LastHop(s);

  RefreshView(game);
  DrawActors(game);

  const int32_t age = Sub32(s.FrameCount, s.EndFrame);
  // A menu choice later in this frame replaces this return.
  if (age > 500) s.Scene = SceneTitle;

  if (age > 30) BandAndKeys(game, age);
  if (age > 50) DrawMenu(game);

  std::string time = "Time:";
  time += std::to_string(s.TimeLeft);
  PrintOutlined(game, Sub16(s.PlayerX, 36), Sub16(s.PlayerY, 91), 16, s.Colors[1], s.Colors[2], time);

  DrawOutcome(game);

  PresentFollow(game);
}

}  // namespace lv
