// SPDX-License-Identifier: MIT
#include "shell/settings.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

using namespace lv;

namespace {
GameState Defaults() {
  GameState s;
  SetDefaultSettings(s);
  return s;
}
}  // namespace

TEST(Settings, DefaultsWriteThe39Bytes) {
  std::string t = SettingsText(Defaults());
  EXPECT_EQ(t, "#TRUE#,#TRUE#,32,88,37,39,40,38,81,82\r\n");
  // Two switches with their commas take 14 bytes, eight two-digit keys with seven commas take 23,
  // and the line break takes 2: 39 together.
  EXPECT_EQ(t.size(), 39u);
}

TEST(Settings, RoundTripKeepsEveryFieldIncludingTheSpareKey) {
  GameState s = Defaults();
  s.SoundOn = kOff;
  s.KeySpare = 200;
  s.KeyJump = 90;
  std::string t = SettingsText(s);
  GameState r = Defaults();
  // The result counts the fields read, here two switches and eight keys. The target starts from
  // the defaults, so the three changed values can only come from the text.
  EXPECT_EQ(ApplySettingsText(r, t), 10);
  EXPECT_EQ(SettingsText(r), t);
  EXPECT_EQ(t, "#FALSE#,#TRUE#,90,200,37,39,40,38,81,82\r\n");
}

TEST(Settings, ReadForms) {
  // Where one text mixes good and bad fields, a bad one still uses up its place: in the
  // "yes,0,abc" case 70000, -1 and 256 leave their own keys at the default, 12.5 is cut to 12, 3x
  // is refused, and 81 and 82 still land on the last two keys.
  struct Case {
    const char* file;
    const char* written;
  } cases[] = {
      // A short file: what was read counts, the rest keeps its default.
      {"#FALSE#", "#FALSE#,#TRUE#,32,88,37,39,40,38,81,82\r\n"},
      {"#FALSE#\r\n", "#FALSE#,#TRUE#,32,88,37,39,40,38,81,82\r\n"},
      {"", "#TRUE#,#TRUE#,32,88,37,39,40,38,81,82\r\n"},
      // Commas and line breaks both separate; spaces around fields do not matter.
      {"#FALSE#,\r\n#FALSE#\r\n 65 , 66\n67", "#FALSE#,#FALSE#,65,66,67,39,40,38,81,82\r\n"},
      // Fields in another form take their defaults.
      {"yes,0,abc,70000,-1,256,12.5,3x,81,82", "#TRUE#,#TRUE#,32,88,37,39,12,38,81,82\r\n"},
      {"#true#,#FALSE#,13", "#TRUE#,#FALSE#,13,88,37,39,40,38,81,82\r\n"},
      // Text after the tenth field is ignored.
      {"#FALSE#,#FALSE#,1,2,3,4,5,6,7,8,9,10\r\n", "#FALSE#,#FALSE#,1,2,3,4,5,6,7,8\r\n"},
      // An empty field between commas is a field in the wrong form.
      {"#FALSE#,,33", "#FALSE#,#TRUE#,33,88,37,39,40,38,81,82\r\n"},
  };
  for (const auto& c : cases) {
    GameState s = Defaults();
    ApplySettingsText(s, c.file);
    EXPECT_EQ(SettingsText(s), c.written) << c.file;
  }
}

TEST(Settings, FieldsThatCannotBeReadAreListedWithTheirLines) {
  std::vector<SettingProblem> problems;
  GameState s = Defaults();
  ApplySettingsText(s, "#FALSE#,#YES#,\r\n90,999999\r\r\n\n,-1 ,12.5,3x,81,82\r\n", &problems);
  EXPECT_EQ(SettingsText(s), "#FALSE#,#TRUE#,90,88,37,39,12,38,81,82\r\n");
  std::vector<std::tuple<std::string, int, std::string>> got;
  for (const auto& p : problems) got.emplace_back(p.field, p.line, p.found);
  std::vector<std::tuple<std::string, int, std::string>> want = {{"MusicOn", 1, "#YES#"},
                                                                 {"KeySpare", 2, "999999"},
                                                                 {"KeyLeft", 5, ""},
                                                                 {"KeyRight", 5, "-1"},
                                                                 {"KeyUp", 5, "3x"}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(
      SettingProblemText("home/system/config.dat", problems[0]),
      "home/system/config.dat:1: music: \"#YES#\" is neither #TRUE# nor #FALSE#: the default #TRUE# is used");
  // In the long case below, the cut comes after escaping: a, \x22, b, \x01 and \xFF take 14
  // characters, and 26 of the 60 z's fill up 40 before the dots.
  EXPECT_EQ(SettingProblemText("c.dat", problems[1]),
            "c.dat:2: spare key: \"999999\" is not a key code from 0 to 255: the default 88 is used");
  // What is shown stays one short line whatever the file holds.
  EXPECT_EQ(SettingProblemText("c.dat", {"KeyJump", 1, "a\"b\x01\xff" + std::string(60, 'z')}),
            "c.dat:1: jump key: \"a\\x22b\\x01\\xFF" + std::string(26, 'z') +
                "...\" is not a key code from 0 to 255: the default 32 is used");
}
