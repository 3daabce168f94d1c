// SPDX-License-Identifier: MIT
// The settings file's reader. Whatever it reads, the written form of the
// result must read back to the same values.
#include <cstdlib>

#include "fuzz_support.h"
#include "shell/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lv::GameState s;
  lv::SetDefaultSettings(s);
  lv::ApplySettingsText(s, lvfuzz::AsText(data, size));
  std::string text = lv::SettingsText(s);
  lv::GameState again;
  lv::SetDefaultSettings(again);
  if (lv::ApplySettingsText(again, text) != 10) std::abort();
  for (const auto& f : lv::kSettingFields)
    if (s.*f.member != again.*f.member) std::abort();
  return 0;
}
