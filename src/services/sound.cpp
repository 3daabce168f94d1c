// SPDX-License-Identifier: MIT
#include "services/sound.h"

#include "base/home.h"
#include "base/number.h"

namespace lv {

// Sends music commands and plays waves through the platform. Each command overwrites the shared
// MciReply, so a reply has to be read before the next command goes out.
int SendMci(Game& game, const std::string& command) {
  std::string reply;
  int rc = game.platform.SendMci(command, reply);
  auto& buf = game.state.MciReply;
  buf.assign(kMciReplyLength, '\0');
  // Equal lengths are swapped, so buf stays 255 long and ends in NUL: a 300-character reply keeps
  // its first 254.
  buf.replace(0, std::min<size_t>(reply.size(), kMciReplyLength - 1), reply, 0, kMciReplyLength - 1);
  return rc;
}

double MciReplyNumber(const Game& game) {
  const std::string& buf = game.state.MciReply;
  return Val(std::string_view(buf.data(), buf.find('\0') == std::string::npos ? buf.size() : buf.find('\0')));
}

void PlayEffect(Game& game, const std::string& path) {
  if (game.state.SoundOn != 0) game.platform.PlayWave(path);
}

std::string BuiltInMenuSound(const Game& game) { return home::MenuSoundText(game.HomeText()); }

void PlayMenuSound(Game& game, const std::string& name) {
  const GameState& s = game.state;
  // Once a game is loaded, an empty CursorSound silences the menu, whatever name is passed.
  if (s.GameLoaded != 1)
    PlayEffect(game, BuiltInMenuSound(game));
  else if (!s.CursorSound.empty())
    PlayEffect(game, s.GameFolder + name);
}

void CloseMusic(Game& game) { SendMci(game, "close MIDIFILE"); }

}  // namespace lv
