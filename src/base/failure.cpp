// SPDX-License-Identifier: MIT
#include "base/failure.h"

namespace lv {
void Fail(const std::string& why) { throw Failure(why); }
}  // namespace lv
