// SPDX-License-Identifier: MIT
#pragma once

namespace lv {

// Sleeps until `ms` milliseconds from now against an absolute deadline, so
// the sleep does not overshoot by a scheduler tick as SDL_Delay does.
void SleepPrecisely(int ms);

}  // namespace lv
