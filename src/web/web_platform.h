// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "input/input_script.h"
#include "web/web_keys.h"
#include "platform/platform.h"

namespace lv {

struct WebConfig {
  bool fast = false;  // passes back to back, no 25 ms pacing
  // Keys and focus come from this script up to its last line, the page's
  // keyboard after it.
  std::shared_ptr<InputScript> script;
  // Under a script the open dialog takes these answers in order, as
  // --answer-open does headless, and is cancelled with none left.
  std::deque<std::string> openAnswers;
  WebKeys::Game game;  // the game's keys, for the key model and the keys panel
};

// State the browser's parts share: the pass under way, for the script.
struct WebState {
  WebConfig config;
  int64_t frame = 0;
  int64_t scriptEnd = -1;  // FrameCount of the script's last line
  bool closePending = false;
  std::unique_ptr<WebKeys> keys;
  bool ScriptRules() const { return config.script && frame <= scriptEnd; }
};

// Fills the platform with the browser's back end: the page's canvas, keys,
// dialogs and clock. The audio is left to the caller.
std::shared_ptr<WebState> InstallWeb(Platform& platform, WebConfig config);

// Moves the script to the pass with this FrameCount; true when a close
// request falls in it.
bool WebBeginPass(WebState& state, int64_t frameCount);

// Waves through the page's Web Audio; the tune's commands through our MCI
// interpreter over our sequencer on the audio clock (web_music.h).
std::unique_ptr<Audio> MakeWebAudio();

}  // namespace lv
