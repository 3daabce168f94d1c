// SPDX-License-Identifier: MIT
#pragma once
#include <string>

#include "shell/game.h"

namespace lv {

// Sends one MCI command; the reply lands in MciReply (255 characters, the
// reply followed by NULs). The error code is returned and ignored by callers.
int SendMci(Game& game, const std::string& command);

// The reply in MciReply read as a number (0 when it holds none).
double MciReplyNumber(const Game& game);

// A wave, when SOUND is on.
void PlayEffect(Game& game, const std::string& path);
// A menu sound: the built-in one before any game, the game's own after.
void PlayMenuSound(Game& game, const std::string& name);
void CloseMusic(Game& game);

// The built-in menu sound: HOME/system/select.wav.
std::string BuiltInMenuSound(const Game& game);

}  // namespace lv
