// SPDX-License-Identifier: MIT
#pragma once
// The desktop's keys and pads: SDL's events fed to the one key model, and
// the keyboard the game queries.
#include <SDL.h>

#include <memory>
#include <vector>

#include "desktop/desktop.h"
#include "input/key_model.h"

namespace lv {

// What the window's event handling learns and the keyboard's queries read.
struct KeyLatch {
  DesktopOptions options;
  KeyModel model{[this] { return Keys(); }};
  std::vector<SDL_GameController*> pads;

  GameKeySet Keys() const { return options.gameKeys ? options.gameKeys() : kDefaultGameKeys; }
};

// SDL's events for the key model: a key press (not a repeat), a pad's
// button or stick; and, after the events of a pass, what the keyboard holds.
void FeedKeyPress(KeyModel& model, SDL_Scancode sc);
void FeedPadEvent(KeyModel& model, const SDL_Event& e);
void FeedHeldKeys(KeyModel& model);

std::unique_ptr<Keyboard> MakeSdlKeyboard(std::shared_ptr<KeyLatch> latch);

}  // namespace lv
