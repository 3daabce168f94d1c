// SPDX-License-Identifier: MIT
#include "input/input_script.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "base/usage_error.h"

using lv::InputScript;

// Each line with keys, or with nothing but its frame number, replaces the whole held set, so Space
// and 88 at 120 release Left without naming it, and the bare 125 releases both.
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
  // The first pass is 100, past the line for 50, so Advance has to apply every line it skipped and
  // not just one whose frame matches.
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
  // The window is still inactive here, as !focus comes only at 140: KeyHeld reports what the
  // script holds whatever the focus.
  s.Advance(131);
  EXPECT_TRUE(s.KeyHeld(39));
  EXPECT_TRUE(s.Advance(140));
  EXPECT_TRUE(s.Focused());
  EXPECT_TRUE(s.KeyHeld(39));  // an events-only line keeps the held keys
  // The close request belongs to its own frame: Advance returns true at 140 and false again one
  // pass later.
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
  // A decimal number stands for the key code itself, 0 included. The named ranges count up from
  // their first key: F12 is 112 + 11 = 123, Num9 is 96 + 9 = 105.
  for (const auto& c : cases) {
    auto s = InputScript::Parse(std::string("0 ") + c.name + "\n", "t");
    s.Advance(0);
    EXPECT_TRUE(s.KeyHeld(c.code)) << c.name;
  }
  // Names are matched by exact case, and numbers past either end of a range are refused, as is the
  // code 256.
  for (const char* bad : {"a", "F13", "F0", "Num10", "256", "space", "LEFT"})
    EXPECT_THROW(InputScript::Parse(std::string("0 ") + bad + "\n", "t"), lv::UsageError) << bad;
}

// A tap sets its key's latch at the start of its pass; the next query of
// that key, however many passes later, alone reads it as down.
TEST(InputScript, ATapIsReadByTheNextQueryOfItsKeyAlone) {
  auto s = InputScript::Parse(
      "100 Right\n"
      "120 +Space        # Right stays held\n"
      "130 Left +32 +R   # keys and taps: Left alone held\n"
      "140\n"
      "140 +Left\n",
      "t");
  s.Advance(100);
  EXPECT_EQ(s.Query(32), lv::KeyRead::Up);
  s.Advance(120);
  EXPECT_TRUE(s.KeyHeld(39));
  // This must come before the queries below: Query uses the latch up, while LatchedUp only lists
  // it.
  EXPECT_EQ(s.LatchedUp(), std::vector<int>{32});
  EXPECT_EQ(s.Query(32), lv::KeyRead::Latched);
  EXPECT_EQ(s.Query(32), lv::KeyRead::Up) << "a tap counts once";
  s.Advance(130);
  EXPECT_FALSE(s.KeyHeld(39));
  EXPECT_TRUE(s.KeyHeld(37));
  s.Advance(135);
  EXPECT_EQ(s.Query(82), lv::KeyRead::Latched) << "a latch lasts until its key is asked for";
  EXPECT_EQ(s.Query(37), lv::KeyRead::Held);
  EXPECT_EQ(s.Query(32), lv::KeyRead::Latched);
  s.Advance(140);
  EXPECT_FALSE(s.KeyHeld(37)) << "the frame's first line released every key";
  EXPECT_EQ(s.Query(37), lv::KeyRead::Latched);
}

TEST(InputScript, LosingTheFocusClearsTheLatchesAndQueriesReadUp) {
  auto s = InputScript::Parse("100 +Space +Up\n101 !unfocus\n102 !focus\n103 !unfocus\n103 !focus +Up\n", "t");
  s.Advance(100);
  EXPECT_FALSE(s.Dropped());
  s.Advance(101);
  EXPECT_TRUE(s.Dropped());
  EXPECT_EQ(s.Query(32), lv::KeyRead::Up);
  s.Advance(102);
  EXPECT_EQ(s.Query(38), lv::KeyRead::Up) << "the latch went with the focus";
  // Frame 103 loses the focus and regains it on its next line. Dropped still reports the loss
  // although Focused is true again, and Up's latch survives because its tap comes after the loss.
  s.Advance(103);
  EXPECT_TRUE(s.Dropped());
  EXPECT_TRUE(s.Focused());
  EXPECT_EQ(s.Query(38), lv::KeyRead::Latched);
}

TEST(InputScript, MalformedTapsAreRefusedWithTheirLine) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"100 Space +Space\n", "t:1: key 32 is tapped at frame 100, where it is held"},
      {"100 +Space\n100 Space\n", "t:1: key 32 is tapped at frame 100, where it is held"},
      {"100 Space\n101 +Space\n", "t:2: key 32 is tapped at frame 101, where it is held"},
      {"100 +Space +32\n", "t:1: key 32 is tapped twice on one line"},
      {"100 !unfocus +Space\n", "t:1: a tap at frame 100, where the window is not active"},
      {"100 +Space\n100 !unfocus\n", "t:1: a tap at frame 100, where the window is not active"},
      {"100 +\n", "t:1: unknown key \"+\""},
      {"100 +Nope\n", "t:1: unknown key \"+Nope\""},
      {"100 ++Space\n", "t:1: unknown key \"++Space\""},
  };
  for (const auto& c : cases) {
    try {
      InputScript::Parse(c.text, "t");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const lv::UsageError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.text;
    }
  }
  // Taps that are well formed: released at the same frame, focus back
  // within the frame, the same key on two lines.
  for (const char* good : {"100 Space\n101\n101 +Space\n", "100 !unfocus\n101 !focus +Space\n",
                           "100 +Space\n100 +Space\n", "100 Right +Space\n"})
    EXPECT_NO_THROW(InputScript::Parse(good, "t")) << good;
}

// "-" reads standard input; a script that cannot be read names its file
// without a line, which is kept for the lines that are wrong.
TEST(InputScript, StandardInputAndTheFileThatCannotBeRead) {
  std::istringstream text("5 +Space\n6 Left\n");
  // std::cin borrows the local stream's buffer. It is put back before the ASSERT, which could
  // leave the test early and leave std::cin pointing at a destroyed buffer.
  auto* saved = std::cin.rdbuf(text.rdbuf());
  auto s = InputScript::Load("-");
  std::cin.rdbuf(saved);
  ASSERT_EQ(s.Lines().size(), 2u);
  EXPECT_EQ(s.Lines()[0].taps, std::vector<int>{32});

  std::istringstream wrong("5 Left\n6 Nope\n");
  saved = std::cin.rdbuf(wrong.rdbuf());
  try {
    InputScript::Load("-");
    ADD_FAILURE() << "accepted";
  } catch (const lv::ScriptUnreadable&) {
    ADD_FAILURE() << "a wrong line is not an unreadable file";
  } catch (const lv::UsageError& e) {
    EXPECT_STREQ(e.what(), "standard input:2: unknown key \"Nope\"");
  }
  // Placed after the handlers so that std::cin is restored whether Load throws or returns.
  std::cin.rdbuf(saved);

  try {
    InputScript::Load("/nonexistent-folder/script.txt");
    ADD_FAILURE() << "accepted";
  } catch (const lv::ScriptUnreadable& e) {
    // Only the start of the message is compared, since the reason that follows it comes from
    // outside the test: rfind with position 0 finds the prefix at the very beginning or not at
    // all.
    EXPECT_EQ(std::string(e.what()).rfind("/nonexistent-folder/script.txt: cannot read the input script: ", 0), 0u)
        << e.what();
  }
}
