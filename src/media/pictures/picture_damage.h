// SPDX-License-Identifier: MIT
#pragma once
// How our own picture readers stop at the first damage from deep in their
// loops: a PictureDamage is thrown and caught inside the reader that meets
// it (CatchDamage at its entry), never past it; each reader gives a Result.
#include <string>
#include <utility>

#include "base/result.h"

namespace lv {

struct PictureDamage {
  FileProblem problem;
};

// Ends the reading: "PATH: REASON".
[[noreturn]] inline void Damaged(const std::string& path, std::string reason) {
  throw PictureDamage{FileProblem{path, std::move(reason)}};
}

// What `read` makes, or the damage that stopped it.
template <class F>
auto CatchDamage(F&& read) -> Result<decltype(read())> {
  try {
    return read();
  } catch (const PictureDamage& damage) {
    return damage.problem;
  }
}

}  // namespace lv
