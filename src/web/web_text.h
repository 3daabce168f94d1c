// SPDX-License-Identifier: MIT
#pragma once
#include <memory>

#include "platform/platform.h"

namespace lv {

// The text renderer of the browser build.
std::unique_ptr<TextRenderer> MakeWebText();

}  // namespace lv
