// SPDX-License-Identifier: MIT
// The pause scene: the frozen stage under a panel naming the two ways out.
#include "scenes/scenes.h"
#include "services/draw.h"
#include "services/keygate.h"
#include "services/sound.h"

namespace lv {

// The jump key's step runs before the pause key's, so both in one frame end
// in play.
void PauseLoop(Game& game) {
  GameState& s = game.state;

  if (KeyIsDown(game, s.KeyJump) && s.KeyGate[s.KeyJump] < s.FrameCount) {
    s.KeyGate[s.KeyJump] = Add32(s.FrameCount, 30);
    s.Scene = SceneTitle;
    PlayMenuSound(game, s.DecideSound);
  }

  if (KeyIsDown(game, s.KeyPause) && s.KeyGate[s.KeyPause] < s.FrameCount) {
    s.KeyGate[s.KeyPause] = Add32(s.FrameCount, 30);
    s.Scene = ScenePlay;
    // The play scene stopped the tune on the way in; play goes on from there.
    if ((s.MusicOn & s.MusicReady) != 0) SendMci(game, "play MIDIFILE notify");
    PlayMenuSound(game, s.DecideSound);
  }

  ResetKeyGate(game, Narrow8(s.KeyPause));
  ResetKeyGate(game, Narrow8(s.KeyJump));

  RefreshView(game);
  DrawActors(game);

  PrintOutlined(game, Sub16(s.PlayerX, 6), Sub16(s.PlayerY, 91), 16, s.Colors[1], s.Colors[2], "Pause");
  FillBox(game.form.Picture1, Sub16(s.PlayerX, 96), Add16(s.PlayerY, 44), Add16(s.PlayerX, 148),
          Add16(s.PlayerY, 104), static_cast<Color>(s.Colors[0]));
  PrintOutlined(game, Sub16(s.PlayerX, 76), Add16(s.PlayerY, 54), 14, s.Colors[1], s.Colors[2],
                "PauseKey : Resume");
  PrintOutlined(game, Sub16(s.PlayerX, 76), Add16(s.PlayerY, 74), 14, s.Colors[1], s.Colors[2],
                "JumpKey  : Return Main");

  PresentFollow(game);
}

}  // namespace lv
