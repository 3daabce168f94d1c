// SPDX-License-Identifier: MIT
#pragma once
#include <deque>
#include <memory>
#include <string>

#include "input/input_script.h"
#include "platform/platform.h"

namespace lv {

struct HeadlessConfig {
  InputScript script;
  std::deque<std::string> openAnswers;  // one per open-file dialog, in order
  bool realtime = false;
};

// Shared state of the headless back end's parts.
struct HeadlessState {
  InputScript script;
  std::deque<std::string> openAnswers;
  bool realtime = false;
  bool closePending = false;
  std::string caption = "Leapvista";
  bool shown = false;
  KeyListener* listener = nullptr;  // a recorder's, told by the keyboard
};

// Fills the platform with the headless back end: scripted keys, no window,
// no sound card, no sleeping (unless realtime). Returns the shared state so
// the caller can move the script along pass by pass.
std::shared_ptr<HeadlessState> InstallHeadless(Platform& platform, HeadlessConfig config);

// The script's keyboard: a key is down while the script holds it and the
// window (as the script says) is active.
std::unique_ptr<Keyboard> MakeScriptKeyboard(std::shared_ptr<HeadlessState> state);

// Moves the script to the pass with this FrameCount.
void HeadlessBeginPass(HeadlessState& state, int64_t frameCount);

// The message step's end for the script's keyboard: tells the listener
// what the pass took in.
void HeadlessTookIn(HeadlessState& state);

}  // namespace lv
