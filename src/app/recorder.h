// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "platform/platform.h"

namespace lv {

// Writes a session's keys as an input script that replays it: per pass, the
// keys that the key-down query saw down, the window's focus as the game saw
// it, and the close request. Keys that were down but never asked about
// cannot change a replay, so they are not written.
class Recorder {
 public:
  Recorder(FILE* out, uint32_t seed);
  ~Recorder();
  // Wraps the platform's keyboard and window so that every answer is noted.
  void Attach(Platform& platform);
  void BeginPass(int64_t frameCount);
  void EndPass();
  void Finish();

  // Called by the wrappers.
  void NoteKey(int vk);
  void NoteActive(bool active);
  void NoteClose();

 private:
  void WriteKeys();
  FILE* out_;
  int64_t frame_ = 0;
  std::set<int> keys_;
  std::set<int> written_;
  bool wroteAny_ = false;
  bool focused_ = true;
  bool finished_ = false;
};

}  // namespace lv
