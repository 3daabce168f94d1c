// SPDX-License-Identifier: MIT
// The option menu: the SOUND and BGM switches and OK, over a background that
// scrolls right and up.
#include "base/checked.h"
#include "gfx/surface.h"
#include "scenes/menu_common.h"
#include "scenes/scenes.h"
#include "services/draw.h"
#include "services/keygate.h"
#include "services/sound.h"

namespace lv {

namespace {

constexpr int16_t kRowSound = 0, kRowMusic = 1, kRowOk = 2;

int16_t Toggled(int16_t on) { return static_cast<int16_t>(~on); }

void DrawTextMenu(Game& game) {
  GameState& s = game.state;
  const int32_t outline = s.Colors[1];
  const int32_t text = s.Colors[2];
  DrawCursorDisc(game, 40, Add16(170, Mul16(20, s.MenuCursor)));
  PrintOutlined(game, 80, 110, 18, outline, text, "Option");
  PrintOutlined(game, 60, 160, 14, outline, text, "SOUND");
  PrintOutlined(game, 60, 180, 14, outline, text, "BGM");
  if (s.SoundOn != 0)
    PrintOutlined(game, 150, 160, 14, outline, s.Colors[4], "ON");
  else
    PrintOutlined(game, 150, 160, 14, outline, s.Colors[5], "OFF");
  if (s.MusicOn != 0)
    PrintOutlined(game, 150, 180, 14, outline, s.Colors[4], "ON");
  else
    PrintOutlined(game, 150, 180, 14, outline, s.Colors[5], "OFF");
  PrintOutlined(game, 60, 200, 14, outline, text, "OK");
}

void DrawSkinMenu(Game& game) {
  GameState& s = game.state;
  DrawSkinPart(game, 0);
  DrawSkinPart(game, 9);
  switch (s.MenuCursor) {
    case kRowSound: DrawSkinPart(game, s.SoundOn == kOn ? 12 : 11); break;
    case kRowMusic: DrawSkinPart(game, s.MusicOn == kOn ? 15 : 14); break;
    case kRowOk: DrawSkinPart(game, 16); break;
    default: break;
  }
  if (s.SoundOn != kOn && s.MenuCursor != kRowSound) DrawSkinPart(game, 10);
  if (s.MusicOn != kOn && s.MenuCursor != kRowMusic) DrawSkinPart(game, 13);
}

}  // namespace

void OptionLoop(Game& game) {
  GameState& s = game.state;

  if (MenuPressGate(game, s.KeyDown, 10)) {
    s.MenuCursor = Add16(s.MenuCursor, 1);
    if (s.MenuCursor == 3) s.MenuCursor = 0;
    PlayMenuSound(game, s.CursorSound);
  }
  if (MenuPressGate(game, s.KeyUp, 10)) {
    s.MenuCursor = Sub16(s.MenuCursor, 1);
    if (s.MenuCursor == -1) s.MenuCursor = 2;
    PlayMenuSound(game, s.CursorSound);
  }
  // This menu acts on the press. The sound comes after the switch has
  // changed, so turning SOUND off is silent and turning it on is heard.
  if (MenuPressGate(game, s.KeyJump, 30)) {
    switch (s.MenuCursor) {
      case kRowSound: s.SoundOn = Toggled(s.SoundOn); break;
      case kRowMusic: s.MusicOn = Toggled(s.MusicOn); break;
      case kRowOk: s.Scene = SceneTitle; break;  // the cursor stays on 2: "Open"
      default: break;
    }
    PlayMenuSound(game, s.DecideSound);
  }

  ResetMenuKeys(game);

  BeginMenuView(game);
  DrawMenuBackground(game, /*downward=*/false);
  switch (s.MenuStyle) {
    case 1:
      BitBlt(game.form.Picture1, 0, 0, 224, 224, game.form.Picture3, sheet::kOptionPictureX,
             sheet::kOptionPictureY, RasterOp::SrcCopy);
      DrawTextMenu(game);
      break;
    case 0:
      DrawTextMenu(game);
      break;
    case 2:
      DrawSkinMenu(game);
      break;
    default:
      break;  // only the background shows
  }
  PresentMenu(game);
}

}  // namespace lv
