// SPDX-License-Identifier: MIT
#pragma once
#include <stdexcept>
#include <string>

namespace lv {

// A mistake in what the user asked for: a command-line option, an input
// script. The program says it (the message names the option, or the
// script's FILE:LINE) and stops with status 2; nothing ran yet. Derived
// from std::invalid_argument so that the handlers that catch that stay
// right while the parsers move over.
class UsageError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

}  // namespace lv
