// SPDX-License-Identifier: MIT
#pragma once
#include <string>

#include "base/failure.h"

namespace lv {

// A failure of a load that already says where (file and line): the loader
// prints it as it stands.
struct LoadError : Failure {
  explicit LoadError(const std::string& where_and_why) : Failure(where_and_why) {}
};

}  // namespace lv
