// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/usage_error.h"
#include "platform/key_listener.h"

namespace lv {

// A script that cannot be read at all (as against a wrong line in it): the
// message names the file, without a line.
struct ScriptUnreadable : UsageError {
  using UsageError::UsageError;
};

// The scripted keyboard of headless runs: from the pass whose FrameCount
// equals a line's frame on, exactly that line's keys are down; a tap
// (`+KEY`) sets the key's latch at the start of its pass, and the next
// query of that key, in that pass or a later one, reads it as down once.
class InputScript {
 public:
  struct Line {
    int64_t frame = 0;
    std::optional<std::set<int>> keys;  // none: the held keys stay as they were
    std::vector<int> taps;
    bool unfocus = false, focus = false, close = false;
  };

  // Parses the text; a malformed line throws a UsageError with
  // "NAME:LINE: what is wrong".
  static InputScript Parse(const std::string& text, const std::string& name);
  // Reads and parses the file; "-" is standard input. A file that cannot
  // be read throws a ScriptUnreadable: "PATH: cannot read the input
  // script: REASON".
  static InputScript Load(const std::string& path);

  // Moves to the pass with this FrameCount (frames only grow). Returns true
  // when a close request falls in this pass.
  bool Advance(int64_t frame);
  // A key-down query: held while the window is active, or its latch; the
  // query takes the latch, whatever it reads.
  KeyRead Query(int vk);
  bool KeyHeld(int vk) const { return held_.count(vk) != 0; }
  bool Focused() const { return focused_; }
  // The last Advance lost the focus (and the latches), if only for a line.
  bool Dropped() const { return dropped_; }
  // The keys whose latch is set and that are not held.
  std::vector<int> LatchedUp() const;
  const std::vector<Line>& Lines() const { return lines_; }

 private:
  std::vector<Line> lines_;
  size_t next_ = 0;
  std::set<int> held_;
  std::set<int> latched_;
  bool focused_ = true;
  bool dropped_ = false;
};

}  // namespace lv
