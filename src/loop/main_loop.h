// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "shell/game.h"

namespace lv {

// Watches the passes of the main loop (the trace, the shots).
class PassObserver {
 public:
  virtual ~PassObserver() = default;
  // Start of a pass, before the message step.
  virtual void BeginPass(Game& /*game*/) {}
  // After the scene call (call = the scene code called, 0 when none), before
  // FrameCount grows; `failure` is set when the procedure stopped at one.
  virtual void EndPass(Game& /*game*/, int /*call*/, const std::optional<std::string>& /*failure*/) {}
};

struct MainOptions {
  std::string commandLine;          // empty, "/develop" or a game path
  std::optional<uint32_t> seed;     // else the clock
  std::optional<int64_t> frames;    // close request after this many passes
  PassObserver* observer = nullptr;
};

struct LoopState {
  int64_t passes = 0;
  bool windowClosed = false;
};

// One pass of the frame loop: messages, the scene call, the frame count and
// the sleep. False when the pass found the Quit scene and left the loop.
bool RunPass(Game& game, const MainOptions& options, LoopState& loop);

// Runs the program: start-up, the frame loop, shutdown. Returns the exit
// status.
int Main(Game& game, const MainOptions& options);

// The window's close handler: writes the settings, closes the tune and turns
// the request into the Quit scene (setting `cancel`) unless it is Quit.
void Unload(Game& game, int16_t& cancel);

// Start-up steps 3 to 8: the values the record has before the settings file.
void SetStartupValues(Game& game);

}  // namespace lv
