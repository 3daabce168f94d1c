// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <utility>
#include <variant>

namespace lv {

// Why reading, writing or parsing a file failed: the file, the line where
// one applies, the reason in words and the system's errno where it gave one.
// Its line is the form of every file message of the program:
// "PATH: REASON", or "PATH:LINE: REASON", after what was being done when
// the message says it first ("cannot read the glyph file PATH: REASON").
struct FileProblem {
  std::string path;
  std::string reason;
  int error = 0;  // errno; 0 when the reason is not the system's
  int line = 0;   // 0: none applies
  // false: the file could not be opened at all (missing, refused, no
  // regular file), rather than failing once open.
  bool opened = true;
  std::string doing = {};  // "cannot read the glyph file"; empty: the line starts at the path
  // Without a reason the line ends at the path: "cannot open the soundfont PATH".
  std::string Line() const;
};

// A problem that names no file: a parser's, which the caller that knows the
// file completes with its path, or that of a step with no file at all (the
// display, the synthesizer); its line is then the reason alone.
inline FileProblem ContentProblem(std::string reason) {
  FileProblem problem;
  problem.reason = std::move(reason);
  return problem;
}

// What a step that can fail gives back: its value, or its problem. For
// expected failures of the world outside (a full disk, a missing file, a
// malformed one); a fault in the game's own procedure is a Failure.
template <class T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(FileProblem problem) : v_(std::move(problem)) {}
  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  const FileProblem& problem() const { return std::get<1>(v_); }
  // The problem's line, or empty when the step succeeded.
  std::string ErrorText() const { return ok() ? std::string() : problem().Line(); }

 private:
  std::variant<T, FileProblem> v_;
};

// The value of a step that gives none.
struct Done {};
using Status = Result<Done>;
inline Status Ok() { return Done{}; }

}  // namespace lv
