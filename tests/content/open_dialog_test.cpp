// SPDX-License-Identifier: MIT
// The desktop's open-file dialog where it can be tested without a person.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "desktop/file_dialog.h"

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
  std::vector<std::string> told;
  auto dialogs = lv::MakeDesktopDialogs([&](const std::string& line) { told.push_back(line); });
  EXPECT_EQ(dialogs->OpenFile("ゲームを開く", "Leapvistaゲーム(*.lvd)", "*.lvd"), "");
  EXPECT_EQ(told, std::vector<std::string>{"no open-file dialog without a display"});
}

// No dialog program at all (GTK cannot start on a display that is not
// there, zenity and kdialog are not on PATH): every Open tells the player
// what to install, each time.
TEST(OpenDialog, WithNoDialogProgramEveryOpenNamesWhatToInstall) {
  EnvUnset w("WAYLAND_DISPLAY");
  const char* oldDisplay = std::getenv("DISPLAY");
  std::string display = oldDisplay ? oldDisplay : "";
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("DISPLAY", ":4999", 1);
  setenv("PATH", "/nonexistent-folder", 1);
  std::vector<std::string> told;
  auto dialogs = lv::MakeDesktopDialogs([&](const std::string& line) { told.push_back(line); });
  EXPECT_EQ(dialogs->OpenFile("t", "f", "*.lvd"), "");
  EXPECT_EQ(dialogs->OpenFile("t", "f", "*.lvd"), "");
  setenv("PATH", path.c_str(), 1);
  if (oldDisplay) setenv("DISPLAY", display.c_str(), 1);
  else unsetenv("DISPLAY");
  ASSERT_EQ(told.size(), 2u);
  EXPECT_NE(told[0].find("install zenity (or GTK 3, libgtk-3-0)"), std::string::npos) << told[0];
  EXPECT_EQ(told[0], told[1]);
}

// A zenity that is there but may not be run is not "not installed": the
// player is told what is wrong with it.
TEST(OpenDialog, AZenityThatMayNotRunIsNamedAsSuch) {
  EnvUnset w("WAYLAND_DISPLAY");
  const char* oldDisplay = std::getenv("DISPLAY");
  std::string display = oldDisplay ? oldDisplay : "";
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("lv-zenity-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "zenity") << "#!/bin/sh\necho /chosen.lvd\n";
  std::filesystem::permissions(dir / "zenity", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  setenv("DISPLAY", ":4998", 1);
  setenv("PATH", dir.c_str(), 1);
  std::vector<std::string> told;
  auto dialogs = lv::MakeDesktopDialogs([&](const std::string& line) { told.push_back(line); });
  EXPECT_EQ(dialogs->OpenFile("t", "f", "*.lvd"), "");
  setenv("PATH", path.c_str(), 1);
  if (oldDisplay) setenv("DISPLAY", display.c_str(), 1);
  else unsetenv("DISPLAY");
  std::filesystem::remove_all(dir);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("zenity is installed but may not be run (permission denied)"), std::string::npos) << told[0];
  EXPECT_EQ(told[0].find("neither zenity"), std::string::npos) << told[0];
}

}  // namespace
