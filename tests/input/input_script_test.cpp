// SPDX-License-Identifier: MIT
#include "input/input_script.h"

#include <gtest/gtest.h>

#include "base/usage_error.h"

using lv::InputScript;

TEST(InputScript, KeysHeldFromTheirFrameUntilALaterLineChangesThem) {
  auto s = InputScript::Parse(
      "# frame keys\n"
      "50 Left        # before the first pass: applies from it\n"
      "120 Space 88\n"
      "125\n"
      "130 !unfocus\n"
      "131 Right\n"
      "140 !focus !close\n",
      "t");
  s.Advance(100);
  EXPECT_TRUE(s.KeyHeld(37));
  s.Advance(119);
  EXPECT_TRUE(s.KeyHeld(37));
  s.Advance(120);
  EXPECT_FALSE(s.KeyHeld(37));
  EXPECT_TRUE(s.KeyHeld(32));
  EXPECT_TRUE(s.KeyHeld(88));
  s.Advance(125);
  EXPECT_FALSE(s.KeyHeld(32));
  EXPECT_TRUE(s.Focused());
  EXPECT_FALSE(s.Advance(130));
  EXPECT_FALSE(s.Focused());
  s.Advance(131);
  EXPECT_TRUE(s.KeyHeld(39));
  EXPECT_TRUE(s.Advance(140));
  EXPECT_TRUE(s.Focused());
  EXPECT_TRUE(s.KeyHeld(39));  // an events-only line keeps the held keys
  EXPECT_FALSE(s.Advance(141));
}

TEST(InputScript, KeyNames) {
  struct Case {
    const char* name;
    int code;
  } cases[] = {{"Space", 32}, {"Enter", 13}, {"Escape", 27}, {"Tab", 9},  {"Back", 8},   {"Shift", 16},
               {"Ctrl", 17},  {"Alt", 18},   {"Left", 37},   {"Up", 38},  {"Right", 39}, {"Down", 40},
               {"A", 65},     {"Z", 90},     {"F1", 112},    {"F12", 123}, {"Num0", 96}, {"Num9", 105},
               {"48", 48},    {"0", 0}};
  for (const auto& c : cases) {
    auto s = InputScript::Parse(std::string("0 ") + c.name + "\n", "t");
    s.Advance(0);
    EXPECT_TRUE(s.KeyHeld(c.code)) << c.name;
  }
  for (const char* bad : {"a", "F13", "F0", "Num10", "256", "space", "LEFT"})
    EXPECT_THROW(InputScript::Parse(std::string("0 ") + bad + "\n", "t"), lv::UsageError) << bad;
}
