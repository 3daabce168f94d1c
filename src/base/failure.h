// SPDX-License-Identifier: MIT
#pragma once
#include <stdexcept>
#include <string>

namespace lv {

// A failure ends the procedure that meets it at the failing step; the main
// loop catches it and carries on with the next step.
struct Failure : std::runtime_error {
  explicit Failure(const std::string& why) : std::runtime_error(why) {}
};

[[noreturn]] void Fail(const std::string& why);

}  // namespace lv
