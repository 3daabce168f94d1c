// SPDX-License-Identifier: MIT
#pragma once
#include <set>
#include <string>

#include "base/result.h"
#include "platform/platform.h"

namespace lv {

// Files the player has been told cannot be written. A held save key or the
// second write of a close must not raise a box each time; a file that was
// written again and then fails is told again.
class WriteProblems {
 public:
  // After a write of `file` (a path, or a folder for numbered files): an
  // empty `error` forgets the file, else the player is told `line` unless
  // already told about this file.
  void Note(Platform& platform, const std::string& file, const std::string& error, const std::string& line);
  // The same for a write's Status: the player is told "WHAT: PROBLEM".
  void Note(Platform& platform, const std::string& file, const Status& written, const std::string& what) {
    Note(platform, file, written.ErrorText(), what + ": " + written.ErrorText());
  }

 private:
  std::set<std::string> told_;
};

}  // namespace lv
