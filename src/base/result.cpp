// SPDX-License-Identifier: MIT
#include "base/result.h"

namespace lv {

std::string FileProblem::Line() const {
  std::string out = doing;
  if (!out.empty() && !path.empty()) out.push_back(' ');
  out.append(path);
  if (line > 0) {
    out.push_back(':');
    out.append(std::to_string(line));
  }
  if (reason.empty()) return out;  // what was being done says it all
  if (!out.empty()) out.append(": ");
  out.append(reason);
  return out;
}

}  // namespace lv
