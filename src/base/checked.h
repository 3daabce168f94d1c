// SPDX-License-Identifier: MIT
#pragma once
#include <cmath>
#include <cstdint>
#include <string>

#include "base/failure.h"

namespace lv {

// The original ran on 16-bit integer members: every overflow there was a
// runtime error that ended the procedure. These helpers fail in the same
// places, so the game stops exactly where it would have stopped.
//
// The checks are on every hot path of a frame: the helpers stay small
// enough to inline, and the failures (which build their message) are out
// of line.

namespace checked_failure {
[[noreturn]] void Overflow(const char* kind, int64_t v);  // "<kind> overflow: v"
[[noreturn]] void Overflow(const char* kind);             // "<kind> overflow"
[[noreturn]] void NotFinite();
[[noreturn]] void DivisionByZero();
[[noreturn]] void Index(const char* what, int64_t i);
}  // namespace checked_failure

#define LV_UNLIKELY(x) __builtin_expect(!!(x), 0)

inline int16_t Narrow16(int64_t v) {
  if (LV_UNLIKELY(v < INT16_MIN || v > INT16_MAX)) checked_failure::Overflow("16-bit", v);
  return static_cast<int16_t>(v);
}
inline int32_t Narrow32(int64_t v) {
  if (LV_UNLIKELY(v < INT32_MIN || v > INT32_MAX)) checked_failure::Overflow("32-bit", v);
  return static_cast<int32_t>(v);
}
inline uint8_t Narrow8(int64_t v) {
  if (LV_UNLIKELY(v < 0 || v > 255)) checked_failure::Overflow("byte", v);
  return static_cast<uint8_t>(v);
}

inline int16_t Add16(int64_t a, int64_t b) { return Narrow16(a + b); }
inline int16_t Sub16(int64_t a, int64_t b) { return Narrow16(a - b); }
inline int16_t Mul16(int64_t a, int64_t b) { return Narrow16(a * b); }
inline int16_t Neg16(int64_t a) { return Narrow16(-a); }
inline int32_t Add32(int64_t a, int64_t b) { return Narrow32(a + b); }
inline int32_t Sub32(int64_t a, int64_t b) { return Narrow32(a - b); }
inline int32_t Mul32(int64_t a, int64_t b) { return Narrow32(a * b); }

// Integer division rounded toward zero; division by zero is a failure.
inline int64_t IntDiv(int64_t a, int64_t b) {
  if (LV_UNLIKELY(b == 0)) checked_failure::DivisionByZero();
  return a / b;
}

// Round to nearest, halves to even (the conversion of every number field).
inline double RoundHalfEven(double v) { return std::nearbyint(v); }

// Whole-number conversion of a float/double into a member of that width.
inline int16_t ToInt16(double v) {
  if (LV_UNLIKELY(!std::isfinite(v))) checked_failure::NotFinite();
  double r = RoundHalfEven(v);
  if (LV_UNLIKELY(r < INT16_MIN || r > INT16_MAX)) checked_failure::Overflow("16-bit");
  return static_cast<int16_t>(r);
}
inline int32_t ToInt32(double v) {
  if (LV_UNLIKELY(!std::isfinite(v))) checked_failure::NotFinite();
  double r = RoundHalfEven(v);
  if (LV_UNLIKELY(r < INT32_MIN || r > INT32_MAX)) checked_failure::Overflow("32-bit");
  return static_cast<int32_t>(r);
}
inline uint8_t ToByte(double v) {
  if (LV_UNLIKELY(!std::isfinite(v))) checked_failure::NotFinite();
  double r = RoundHalfEven(v);
  if (LV_UNLIKELY(r < 0 || r > 255)) checked_failure::Overflow("byte");
  return static_cast<uint8_t>(r);
}

// Bounds-checked index into an array of the given size.
inline size_t CheckIndex(int64_t i, size_t size, const char* what) {
  if (LV_UNLIKELY(i < 0 || static_cast<uint64_t>(i) >= size)) checked_failure::Index(what, i);
  return static_cast<size_t>(i);
}

#undef LV_UNLIKELY

}  // namespace lv
