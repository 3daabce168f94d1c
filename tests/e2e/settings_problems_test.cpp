// SPDX-License-Identifier: MIT
// A settings file with a field that cannot be read: that field alone takes
// its default, the others keep their values, and stderr says which one.
#include <gtest/gtest.h>

#include "support/session.h"

using namespace lvtest;

TEST(SettingsProblems, OneBadFieldKeepsTheOtherNineAndIsNamed) {
  struct Case {
    std::string file, written, line;
  } cases[] = {
      {"#FALSE#,#FALSE#,999999,88,65,68,83,87,80,79\r\n", "#FALSE#,#FALSE#,32,88,65,68,83,87,80,79\r\n",
       "system/config.dat:1: jump key: \"999999\" is not a key code from 0 to 255: the default 32 is used"},
      {"#YES#,#FALSE#,90,88,65,68,83,87,80,79\r\n", "#TRUE#,#FALSE#,90,88,65,68,83,87,80,79\r\n",
       "system/config.dat:1: sound effects: \"#YES#\" is neither #TRUE# nor #FALSE#: the default #TRUE# is "
       "used"},
  };
  for (const auto& c : cases) {
    TempDir home;
    WriteText(home / "system" / "config.dat", c.file);
    auto r = RunHeadless(home.path, {"--frames", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "leapvista: " + (home / c.line).string() + "\n");
    EXPECT_EQ(ReadText(home / "system" / "config.dat"), c.written);
    for (const auto& t : r.trace) EXPECT_TRUE(t["boxes"].items.empty());  // not one of the game's boxes
  }
}

TEST(SettingsProblems, AGoodFileSaysNothing) {
  TempDir home;
  WriteText(home / "system" / "config.dat", "#FALSE#,#TRUE#,90,88,37,39,40,38,80,83\r\n");
  auto r = RunHeadless(home.path, {"--frames", "3"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadText(home / "system" / "config.dat"), "#FALSE#,#TRUE#,90,88,37,39,40,38,80,83\r\n");
}
