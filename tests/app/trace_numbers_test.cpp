// SPDX-License-Identifier: MIT
// The trace writes numbers without std::to_chars's general path; its text
// must stay the same, byte for byte, for every value a line can carry.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "app/trace.h"

namespace {

std::string Int(int64_t v) {
  char buf[lv::kTraceIntRoom + 4];
  return std::string(buf, lv::WriteTraceInt(buf, v));
}
std::string Float(float f) {
  char buf[lv::kTraceFloatRoom + 4];
  return std::string(buf, lv::WriteTraceFloat(buf, f));
}
template <class T>
std::string Reference(T v) {
  char buf[64];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

TEST(TraceNumbers, IntegersReadAsToChars) {
  std::vector<int64_t> values = {0, 1, -1, 9, 10, 99, 100, -100, 999, 1000, 32767, -32768, 65535,
                                 2147483647, -2147483648LL, std::numeric_limits<int64_t>::max(),
                                 std::numeric_limits<int64_t>::min()};
  // Each power of ten and its neighbours, both signs: the digit count.
  for (int64_t p = 1; p <= std::numeric_limits<int64_t>::max() / 10; p *= 10)
    for (int64_t v : {p - 1, p, p + 1, 10 * p - 1}) values.insert(values.end(), {v, -v});
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) values.push_back(static_cast<int64_t>(rng()) >> (rng() % 64));
  for (int64_t v : values) ASSERT_EQ(Int(v), Reference(v)) << v;
}

TEST(TraceNumbers, FloatsReadAsToCharsOnFirstSightAndAgain) {
  std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, 0.1f, 2.9999998f, 1e-45f, -1.17549435e-38f,
                               std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                               std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                               std::nanf("")};
  // Many more floats than the remembered texts, so that they push each
  // other out, and their negations (a walker turning).
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> speed(0.5f, 3.0f);
  for (int i = 0; i < 5000; ++i) {
    const float f = speed(rng);
    values.insert(values.end(), {f, -f});
  }
  for (int i = 0; i < 5000; ++i) {
    const uint32_t bits = static_cast<uint32_t>(rng());
    float f;
    std::memcpy(&f, &bits, sizeof f);
    values.push_back(f);
  }
  for (int round = 0; round < 3; ++round)
    for (float f : values) ASSERT_EQ(Float(f), Reference(f)) << "round " << round;
  // Short runs repeated, as a stage's walkers are from frame to frame.
  for (int round = 0; round < 3; ++round)
    for (size_t i = 0; i < 300; ++i) ASSERT_EQ(Float(values[i]), Reference(values[i])) << "round " << round;
}

}  // namespace
