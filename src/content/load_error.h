// SPDX-License-Identifier: MIT
#pragma once
#include "base/result.h"

namespace lv {

// How the game file's reader stops at the first problem from deep in its
// fields: thrown by FieldReader and caught at the reader's entry
// (ReadGameFile), never past it; the reader gives a Result. Not a Failure:
// the file is at fault, not the game.
struct GameFileDamage {
  FileProblem problem;  // the file and the line, the reason
};

}  // namespace lv
