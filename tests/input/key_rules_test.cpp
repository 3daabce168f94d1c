// SPDX-License-Identifier: MIT
// The key rules both the keys window and the page's panel apply, and the
// page's key names against the desktop's.
#include "input/key_rules.h"

#include <gtest/gtest.h>

#include "desktop/configure.h"
#include "desktop/scancodes.h"

using namespace lv;

TEST(KeyRules, AWholeSetIsRefusedByItsFirstBadKey) {
  struct Case {
    GameKeySet keys;
    std::string refusal;
  } cases[] = {
      {kDefaultGameKeys, ""},
      {{90, 88, 37, 39, 40, 38, 81, 82}, ""},
      {{37, 88, 37, 39, 40, 38, 81, 82}, "Jump, choose: Left is already the key for \"Left\""},
      {{32, 88, 37, 39, 40, 38, 122, 82}, "Pause: F11 is kept for fullscreen"},
      {{32, 88, 37, 39, 40, 38, 81, 123}, "Save the stage: F12 is kept for screenshots"},
      {{32, 27, 37, 39, 40, 38, 81, 82}, "Spare (unused): Escape is kept for leaving this window"},
      {{32, 88, 0, 39, 40, 38, 81, 82}, "Left: that key has no Windows key code, so the game cannot ask for it"},
      {{32, 88, 37, 39, 40, 38, 81, 300}, "Save the stage: that key has no Windows key code, so the game cannot ask for it"},
  };
  for (const auto& c : cases) EXPECT_EQ(RefuseKeySet(c.keys, KeyTableName).value_or(""), c.refusal);
}

// The page names keys by its own table: every key the desktop can press
// has the desktop's name there.
TEST(KeyRules, ThePagesKeyNamesAreTheDesktops) {
  for (int vk = 1; vk < 256; ++vk)
    if (!ScancodesForVirtualKey(vk).empty()) {
      EXPECT_EQ(KeyTableName(vk), KeyName(vk)) << vk;
    }
  EXPECT_EQ(KeyTableName(7), "code 7");
}
