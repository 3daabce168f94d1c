// SPDX-License-Identifier: MIT
#pragma once
#include <memory>

#include "headless/headless.h"
#include "platform/platform.h"

namespace lv {

// Replays an input script in a real window (the desktop's, or the page's):
// the script's keys, focus and close requests stand in for the real ones,
// so a recording can be watched at the normal pace. The window still
// draws, sounds still play. The caller moves the script along pass by pass
// (HeadlessBeginPass).
void AttachReplay(Platform& platform, std::shared_ptr<HeadlessState> state);

}  // namespace lv
