// SPDX-License-Identifier: MIT
#include "base/result.h"

namespace lv {

std::string FileProblem::Line() const {
  std::string out = path;
  if (line > 0) {
    out.push_back(':');
    out.append(std::to_string(line));
  }
  if (!out.empty()) out.append(": ");
  out.append(reason);
  return out;
}

}  // namespace lv
