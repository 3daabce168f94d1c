// SPDX-License-Identifier: MIT
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <random>

namespace lv {

// The one pseudo-random generator of the program: numbers from 0 up to 1.
class Random {
 public:
  void Seed(uint32_t seed) { engine_.seed(seed); }
  // 24 random bits give every float in [0, 1) on an even grid, the same on
  // every standard library.
  float Next() { return static_cast<float>(engine_() >> 8) * (1.0f / 16777216.0f); }

 private:
  std::mt19937 engine_{5489u};
};

// The seed of a run: the one it names (the command line, a recording),
// else the clock's.
inline uint32_t RunSeed(std::optional<uint32_t> named) {
  if (named) return *named;
  return static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

}  // namespace lv
