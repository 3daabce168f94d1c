// SPDX-License-Identifier: MIT
#pragma once
#include <exception>
#include <string>
#include <utility>

namespace lv {

// A mistake in what the user asked for: a command-line option, an input
// script. The program says it (the message names the option, or the
// script's FILE:LINE) and stops with status 2; nothing ran yet. Its own
// kind, apart from a fault of the game (Failure) and from a file that
// cannot be read (a FileProblem in a Result): only the program's start
// catches it.
class UsageError : public std::exception {
 public:
  explicit UsageError(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

}  // namespace lv
