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
  // After a write of `file` (a path, or a folder for numbered files): a
  // write that succeeded forgets the file; one that failed tells the
  // player `line`, unless already told about this file.
  void NoteLine(Platform& platform, const std::string& file, const Status& written, const std::string& line);
  // The same with the line "WHAT: PROBLEM".
  void Note(Platform& platform, const std::string& file, const Status& written, const std::string& what) {
    NoteLine(platform, file, written, written ? std::string() : what + ": " + written.problem().Line());
  }

 private:
  std::set<std::string> told_;
};

}  // namespace lv
