// SPDX-License-Identifier: MIT
// The input-script reader, then a walk through the frames it names.
#include <stdexcept>

#include "fuzz_support.h"
#include "input/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lv::InputScript script;
  try {
    script = lv::InputScript::Parse(std::string(lvfuzz::AsText(data, size)), "fuzz.txt");
  } catch (const lv::UsageError&) {
    return 0;
  }
  int steps = 0;
  for (const auto& line : script.Lines()) {
    if (++steps > 64) break;
    script.Advance(line.frame);
    for (int vk = 0; vk < 256; vk += 37) (void)script.KeyHeld(vk);
  }
  return 0;
}
