#include "shell/settings.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(t.size(), 39u);
}

TEST(Settings, RoundTripKeepsEveryFieldIncludingTheSpareKey) {
  GameState s = Defaults();
  s.SoundOn = kOff;
  s.KeySpare = 200;
  s.KeyJump = 90;
  std::string t = SettingsText(s);
  GameState r = Defaults();
  EXPECT_EQ(ApplySettingsText(r, t), 10);
  EXPECT_EQ(SettingsText(r), t);
  EXPECT_EQ(t, "#FALSE#,#TRUE#,90,200,37,39,40,38,81,82\r\n");
}

TEST(Settings, ReadForms) {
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
