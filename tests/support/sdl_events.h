// SPDX-License-Identifier: MIT
#pragma once
// Events queued as SDL's own would arrive, for the tests of the desktop's
// windows; a queue that refuses one fails the test.
#include <SDL.h>
#include <gtest/gtest.h>

namespace lvtest {

inline void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

inline void PushKey(SDL_Scancode sc, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = sc;
  e.key.keysym.mod = mod;
  e.key.state = SDL_PRESSED;
  Push(e);
}

}  // namespace lvtest
