// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/usage_error.h"

namespace lv {

// The scripted keyboard of headless runs: from the pass whose FrameCount
// equals a line's frame on, exactly that line's keys are down.
class InputScript {
 public:
  struct Line {
    int64_t frame = 0;
    std::optional<std::set<int>> keys;  // none: the held keys stay as they were
    bool unfocus = false, focus = false, close = false;
  };

  // Parses the text; a malformed line throws a UsageError with
  // "NAME:LINE: what is wrong" (an unreadable script: "PATH:0: ...").
  static InputScript Parse(const std::string& text, const std::string& name);
  static InputScript Load(const std::string& path);

  // Moves to the pass with this FrameCount (frames only grow). Returns true
  // when a close request falls in this pass.
  bool Advance(int64_t frame);
  bool KeyHeld(int vk) const { return held_.count(vk) != 0; }
  bool Focused() const { return focused_; }
  const std::vector<Line>& Lines() const { return lines_; }

 private:
  std::vector<Line> lines_;
  size_t next_ = 0;
  std::set<int> held_;
  bool focused_ = true;
};

}  // namespace lv
