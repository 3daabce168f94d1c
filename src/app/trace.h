// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/options.h"
#include "record/recorder.h"
#include "headless/headless.h"
#include "loop/main_loop.h"

namespace lv {

// One line of the trace for the pass just run (without its line end).
std::string TraceLine(const Game& game, int call, const std::optional<std::string>& failure);
// The same, appended to `out`.
void AppendTraceLine(std::string& out, const Game& game, int call, const std::optional<std::string>& failure);

// The decimal text of an integer at p (at most kTraceIntRoom bytes), and
// the shortest decimal that reads back as the same float (std::to_chars's
// text, at most kTraceFloatRoom bytes written); both return the end.
constexpr size_t kTraceIntRoom = 20;
constexpr size_t kTraceFloatRoom = 32;
char* WriteTraceInt(char* p, int64_t v);
char* WriteTraceFloat(char* p, float f);

// JSON string literal of a text: UTF-8 as it is, each byte that is not part
// of valid UTF-8 as \uDCXY (XY its value in hex), control characters escaped.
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

 private:
  std::string line_;  // reused from line to line
  bool recorderBegun_ = false;
};

}  // namespace lv
