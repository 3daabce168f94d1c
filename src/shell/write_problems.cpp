// SPDX-License-Identifier: MIT
#include "shell/write_problems.h"

namespace lv {

// Remembers failing files by name; a successful write re-arms the report.
void WriteProblems::NoteLine(Platform& platform, const std::string& file, const Status& written,
                             const std::string& line) {
  if (written) {
    told_.erase(file);
    return;
  }
  // Insertion succeeds only for a file not yet listed.
  if (told_.insert(file).second) platform.ReportProblem(line);
}

}  // namespace lv
