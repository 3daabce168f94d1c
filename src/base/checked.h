#pragma once
#include <cmath>
#include <cstdint>
#include <string>

#include "base/failure.h"

namespace lv {

// The original ran on 16-bit integer members: every overflow there was a
// runtime error that ended the procedure. These helpers fail in the same
// places, so the game stops exactly where it would have stopped.

inline int16_t Narrow16(int64_t v) {
  if (v < INT16_MIN || v > INT16_MAX) Fail("16-bit overflow: " + std::to_string(v));
  return static_cast<int16_t>(v);
}
inline int32_t Narrow32(int64_t v) {
  if (v < INT32_MIN || v > INT32_MAX) Fail("32-bit overflow: " + std::to_string(v));
  return static_cast<int32_t>(v);
}
inline uint8_t Narrow8(int64_t v) {
  if (v < 0 || v > 255) Fail("byte overflow: " + std::to_string(v));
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
  if (b == 0) Fail("division by zero");
  return a / b;
}

// Round to nearest, halves to even (the conversion of every number field).
inline double RoundHalfEven(double v) { return std::nearbyint(v); }

// Whole-number conversion of a float/double into a member of that width.
inline int16_t ToInt16(double v) {
  if (!std::isfinite(v)) Fail("not a finite number");
  double r = RoundHalfEven(v);
  if (r < INT16_MIN || r > INT16_MAX) Fail("16-bit overflow");
  return static_cast<int16_t>(r);
}
inline int32_t ToInt32(double v) {
  if (!std::isfinite(v)) Fail("not a finite number");
  double r = RoundHalfEven(v);
  if (r < INT32_MIN || r > INT32_MAX) Fail("32-bit overflow");
  return static_cast<int32_t>(r);
}
inline uint8_t ToByte(double v) {
  if (!std::isfinite(v)) Fail("not a finite number");
  double r = RoundHalfEven(v);
  if (r < 0 || r > 255) Fail("byte overflow");
  return static_cast<uint8_t>(r);
}

// Bounds-checked index into an array of the given size.
inline size_t CheckIndex(int64_t i, size_t size, const char* what) {
  if (i < 0 || static_cast<uint64_t>(i) >= size)
    Fail(std::string("index out of bounds: ") + what + "(" + std::to_string(i) + ")");
  return static_cast<size_t>(i);
}

}  // namespace lv
