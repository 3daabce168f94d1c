// SPDX-License-Identifier: MIT
#include "base/checked.h"

namespace lv::checked_failure {

// Each failed check is worded here and passed to Fail, which must not return: the header declares
// these functions [[noreturn]].
void Overflow(const char* kind, int64_t v) { Fail(std::string(kind) + " overflow: " + std::to_string(v)); }
void Overflow(const char* kind) { Fail(std::string(kind) + " overflow"); }
void NotFinite() { Fail("not a finite number"); }
void DivisionByZero() { Fail("division by zero"); }
// The index stays signed, so -1 with what "row" reads "index out of bounds: row(-1)".
void Index(const char* what, int64_t i) {
  Fail(std::string("index out of bounds: ") + what + "(" + std::to_string(i) + ")");
}

}  // namespace lv::checked_failure
