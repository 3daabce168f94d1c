// The desktop's open-file dialog where it can be tested without a person.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "platform/sdl/file_dialog.h"

namespace {

TEST(OpenDialog, TheFilterMatchesEitherLetterCase) {
  EXPECT_EQ(lv::CaseBlindPattern("*.lvd"), "*.[lL][vV][dD]");
  EXPECT_EQ(lv::CaseBlindPattern("*.LVD"), "*.[lL][vV][dD]");
  EXPECT_EQ(lv::CaseBlindPattern("a1*"), "[aA]1*");
}

// Unsets an environment variable for one scope.
class EnvUnset {
 public:
  explicit EnvUnset(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v;
    unsetenv(name);
  }
  ~EnvUnset() {
    if (old_) setenv(name_, old_->c_str(), 1);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(OpenDialog, WithoutADisplayTheDialogIsCancelledAndSaysWhy) {
  EnvUnset x("DISPLAY"), w("WAYLAND_DISPLAY");
  auto dialogs = lv::MakeDesktopDialogs();
  testing::internal::CaptureStderr();
  EXPECT_EQ(dialogs->OpenFile("ゲームを開く", "Leapvistaゲーム(*.lvd)", "*.lvd"), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "leapvista: no open-file dialog (no display): cancelled\n");
}

}  // namespace
