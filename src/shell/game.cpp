// SPDX-License-Identifier: MIT
#include "shell/game.h"

#include "base/report.h"

namespace lv {

// Joins place and reason into one line; without verbose the failure is dropped here.
void ReportFailure(Game& game, const std::string& where, const std::string& why) {
  if (game.env.verbose) ReportVerbatim("failure: " + where + ": " + why);
}

}  // namespace lv
