// SPDX-License-Identifier: MIT
#include "shell/write_problems.h"

namespace lv {

void WriteProblems::Note(Platform& platform, const std::string& file, const std::string& error,
                         const std::string& line) {
  if (error.empty()) {
    told_.erase(file);
    return;
  }
  if (told_.insert(file).second) platform.ReportProblem(line);
}

}  // namespace lv
