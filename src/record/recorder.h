// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "platform/key_listener.h"
#include "platform/platform.h"

namespace lv {

// What a recording's first lines say, so that it can be replayed: the seed,
// the settings file's one line as it was at the start (without its line
// end; empty: there was none) and the game that was open at the first pass
// (the SHA-256 of its file's bytes in hex and its title in UTF-8; an empty
// digest: none).
struct RecordingHeader {
  uint32_t seed = 0;
  std::string settings;
  std::string gameDigest, gameTitle;
};

// Writes a session's keys as an input script that the headless player
// replays to the same trace. Per pass it writes the keys that a query read
// as held, a tap (`FRAME +CODE`) for each latch the keyboard took in while
// the key was not held (a press and its release in one message step, or
// the release of a press no query had read yet) or that a query read, the
// focus changes as the message step saw them, and the close request. Keys
// that no query read are not written: they cannot change a replay.
//
// How a program drives it, each pass:
//   BeginPass(FrameCount)  before the pass's message step;
//   the window's and keyboard's calls, through the wrappers of Attach (or,
//   for a program with its own window, NoteClose and the KeyListener calls
//   made by its keyboard);
//   EndPass()              once the scene has returned; a pass that leaves
//                          the loop has none.
// Finish() at the end. The text goes to `out` in whole lines: the header
// at the first pass (or at Finish), each focus change and close request as
// it is taken in, the keys and taps of a pass at its end.
class Recorder : public KeyListener {
 public:
  using Sink = std::function<void(const std::string& text)>;
  Recorder(Sink out, RecordingHeader header);
  ~Recorder() override;
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // The game open at the first pass, when it is known only after the
  // recorder was made; before the first BeginPass.
  void SetGame(const std::string& digest, const std::string& title);

  // Listens to the platform's keyboard and wraps its window so that close
  // requests are noted. The recorder must outlive the platform's use.
  void Attach(Platform& platform);

  void BeginPass(int64_t frameCount);
  void EndPass();
  void Finish();

  // The window's message step delivered a close request.
  void NoteClose();

  // KeyListener: what the keyboard took in and read.
  void TookIn(const KeyIntake& intake) override;
  void Read(int vk, KeyRead how) override;

 private:
  void WriteHeader();
  void Line(const std::string& rest);
  Sink out_;
  RecordingHeader header_;
  bool headerWritten_ = false;
  int64_t frame_ = 0;
  std::set<int> held_;     // read as held this pass
  std::set<int> taps_;     // tapped at this pass
  std::set<int> latched_;  // the replay's latches: tapped, not yet read
  std::set<int> written_;  // the held keys of the last keys line
  bool wroteKeys_ = false;
  bool focused_ = true;
  bool finished_ = false;
};

}  // namespace lv
