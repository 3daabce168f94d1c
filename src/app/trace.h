#pragma once
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/options.h"
#include "app/recorder.h"
#include "platform/headless/headless.h"
#include "shell/main_loop.h"

namespace lv {

// One line of the trace for the pass just run.
std::string TraceLine(const Game& game, int call, const std::optional<std::string>& failure);

// JSON string literal of a UTF-8 text.
std::string JsonString(const std::string& s);

// Moves the headless script along, writes the trace and the shots.
class SessionObserver : public PassObserver {
 public:
  std::shared_ptr<HeadlessState> headless;  // null on the desktop
  FILE* trace = nullptr;
  std::string shotsDir;
  std::optional<FrameRanges> shotFrames;
  Recorder* recorder = nullptr;

  void BeginPass(Game& game) override;
  void EndPass(Game& game, int call, const std::optional<std::string>& failure) override;
};

}  // namespace lv
