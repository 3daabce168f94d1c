// SPDX-License-Identifier: MIT
// The program folder of an installed player: the player's own, made from the
// install's defaults on its first run only; a home from the password
// database when HOME is unset.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/folder.h"
#include "support/paths.h"
#include "support/session.h"

using namespace lvtest;
namespace fs = std::filesystem;

namespace {

// Sets or unsets one environment variable for a scope.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~EnvVar() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace

TEST(ProgramFolder, MadeFromTheDefaultsOnTheFirstRunOnly) {
  TempDir prefix, data;
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share/leapvista/defaults");
  WriteText(prefix / "share/leapvista/defaults/config.dat", "#TRUE#,#TRUE#,32,88,37,39,40,38,81,82\r\n");
  WriteText(prefix / "share/leapvista/defaults/select.wav", "RIFF");
  EnvVar xdg("XDG_DATA_HOME", data.path.c_str());
  const std::string exe = (prefix / "bin/leapvista").string();
  fs::path home = lv::FindProgramFolder(std::nullopt, exe).value();
  EXPECT_EQ(home, data / "leapvista");
  EXPECT_EQ(ReadText(home / "system/config.dat"), "#TRUE#,#TRUE#,32,88,37,39,40,38,81,82\r\n");
  // The player's settings stay the player's: changed, or removed.
  WriteText(home / "system/config.dat", "#FALSE#,#TRUE#,90,88,37,39,40,38,81,82\r\n");
  lv::FindProgramFolder(std::nullopt, exe).value();
  EXPECT_EQ(ReadText(home / "system/config.dat"), "#FALSE#,#TRUE#,90,88,37,39,40,38,81,82\r\n");
  fs::remove(home / "system/config.dat");
  fs::remove(home / "system/select.wav");
  lv::FindProgramFolder(std::nullopt, exe).value();
  EXPECT_FALSE(fs::exists(home / "system/config.dat"));
  EXPECT_EQ(ReadText(home / "system/select.wav"), "RIFF");  // ours: back when missing
}

TEST(ProgramFolder, WithoutHomeTheHomeComesFromThePasswordDatabase) {
  struct passwd* pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/home"}) {
    EnvVar home("HOME", value);
    EXPECT_EQ(lv::UserHomeFolder(), pw->pw_dir) << (value ? value : "(unset)");
  }
  EnvVar home("HOME", "/some/where");
  EXPECT_EQ(lv::UserHomeFolder(), "/some/where");
}
