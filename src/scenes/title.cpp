// SPDX-License-Identifier: MIT
// The title menu: Start, Load, Open, Option, Exit over a background that
// scrolls right and down.
#include "base/checked.h"
#include "base/codepage.h"
#include "content/load_game.h"
#include "content/stage.h"
#include "gfx/surface.h"
#include "scenes/menu_common.h"
#include "scenes/scenes.h"
#include "services/draw.h"
#include "services/keygate.h"
#include "services/sound.h"

namespace lv {

namespace {

constexpr int16_t kRowStart = 0, kRowLoad = 1, kRowOpen = 2, kRowOption = 3, kRowExit = 4;

// The row's action on the release of the decide key. A row whose condition
// fails does nothing; its mark stays until the gate reset stores the frame.
void ActOnRow(Game& game) {
  GameState& s = game.state;
  switch (s.MenuCursor) {
    case kRowStart:
      if (s.GameLoaded == 1) {
        StartStage(game, 0);
        s.KeyGate[s.KeyJump] = 0;
        s.Scene = ScenePlay;
        PlayMenuSound(game, s.DecideSound);
      }
      break;
    case kRowLoad:
      if (s.GameLoaded == 1 && SaveSlotExists(game)) {
        // A bad slot is reported by StartStage itself; play begins anyway.
        StartStage(game, kOn);
        s.KeyGate[s.KeyJump] = 0;
        s.Scene = ScenePlay;
        PlayMenuSound(game, s.DecideSound);
      }
      break;
    case kRowOpen:
      // A successful load puts the cursor on Start; a cancelled dialog
      // leaves everything as it was.
      LoadGame(game, "");
      break;
    case kRowOption:
      s.Scene = SceneOption;
      s.MenuCursor = 0;
      PlayMenuSound(game, s.DecideSound);
      break;
    case kRowExit:
      s.Scene = SceneQuit;
      PlayMenuSound(game, s.DecideSound);
      // Lets the decide sound be heard before the window goes.
      game.platform.clock->Sleep(500);
      break;
    default:
      break;
  }
}

void DrawTextMenu(Game& game) {
  GameState& s = game.state;
  const int32_t outline = s.Colors[1];
  const int32_t text = s.Colors[2];
  const int32_t unavailable = s.Colors[3];
  DrawCursorDisc(game, 80, Add16(130, Mul16(20, s.MenuCursor)));
  PrintOutlined(game, 100, 120, 14, outline, s.GameLoaded == 1 ? text : unavailable, "Start");
  bool loadable = SaveSlotExists(game) && s.GameLoaded == 1;
  PrintOutlined(game, 100, 140, 14, outline, loadable ? text : unavailable, "Load");
  PrintOutlined(game, 100, 160, 14, outline, text, "Open");
  PrintOutlined(game, 100, 180, 14, outline, text, "Option");
  PrintOutlined(game, 100, 200, 14, outline, text, "Exit");
}

void DrawSkinMenu(Game& game) {
  GameState& s = game.state;
  DrawSkinPart(game, 0);
  DrawSkinPart(game, 1);
  switch (s.MenuCursor) {
    case kRowStart: DrawSkinPart(game, 2); break;
    case kRowLoad: DrawSkinPart(game, SaveSlotExists(game) ? 5 : 4); break;
    case kRowOpen: DrawSkinPart(game, 6); break;
    case kRowOption: DrawSkinPart(game, 7); break;
    case kRowExit: DrawSkinPart(game, 8); break;
    default: break;
  }
  if (!SaveSlotExists(game) && s.MenuCursor != kRowLoad) DrawSkinPart(game, 3);
}

}  // namespace

void TitleLoop(Game& game) {
  GameState& s = game.state;

  if (MenuPressGate(game, s.KeyDown, 10)) {
    s.MenuCursor = Add16(s.MenuCursor, 1);
    if (s.MenuCursor == 5) s.MenuCursor = 0;
    PlayMenuSound(game, s.CursorSound);
  }
  if (MenuPressGate(game, s.KeyUp, 10)) {
    s.MenuCursor = Sub16(s.MenuCursor, 1);
    if (s.MenuCursor == -1) s.MenuCursor = 4;
    PlayMenuSound(game, s.CursorSound);
  }

  // The decide key acts on its release: the press only arms the entry.
  MenuArmRelease(game, s.KeyJump);
  if (MenuReleaseActs(game, s.KeyJump)) ActOnRow(game);

  ResetMenuKeys(game);

  BeginMenuView(game);
  DrawMenuBackground(game, /*downward=*/true);
  switch (s.MenuStyle) {
    case 0: {
      const int32_t outline = s.Colors[1];
      const int32_t text = s.Colors[2];
      // Characters, not bytes: a Japanese title counts each character once.
      int32_t x = Sub32(120, Mul32(12, static_cast<int64_t>(Utf8Length(s.GameTitle))));
      PrintOutlined(game, Narrow16(x), 40, 18, outline, text, s.GameTitle);
      std::string version = "Leapvista";
      version += kGamesVersion;
      PrintOutlined(game, 55, 95, 14, outline, text, version);
      DrawTextMenu(game);
      break;
    }
    case 1:
      BitBlt(game.form.Picture1, 0, 0, 224, 224, game.form.Picture3, sheet::kTitlePictureX,
             sheet::kTitlePictureY, RasterOp::SrcCopy);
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
