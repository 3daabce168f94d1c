// SPDX-License-Identifier: MIT
// A file that cannot be written is told once, not at every attempt, and
// told again after a write to it has succeeded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/failure.h"
#include "content/stage.h"
#include "headless/headless.h"
#include "loop/main_loop.h"
#include "shell/settings.h"
#include "support/session.h"

using namespace lvtest;
namespace fs = std::filesystem;

namespace {

// Counts the boxes a desktop would show.
class CountingWindow : public lv::Window {
 public:
  explicit CountingWindow(std::vector<std::string>& shown) : shown_(shown) {}
  void SetCaption(const std::string&) override {}
  void SetIcon(const lv::Surface&, const std::vector<uint8_t>&) override {}
  void Show() override {}
  bool IsActive() override { return true; }
  bool ProcessMessages() override { return false; }
  void Present(const lv::Surface&) override {}
  void MessageBox(const std::string&, const std::string&, lv::BoxIcon) override {}
  void ShowProblem(const std::string& line) override { shown_.push_back(line); }
  void Destroy() override {}

 private:
  std::vector<std::string>& shown_;
};

struct Fixture {
  // Members are destroyed in reverse order, so shown outlives platform, whose window keeps a
  // reference to it, and platform outlives the game built on it. Keep this order.
  TempDir home;
  std::vector<std::string> shown;
  lv::Platform platform;
  lv::Game game{platform};
  Fixture() {
    lv::InstallHeadless(platform, {});
    // Replaces the window after InstallHeadless has run, so nothing set up there can displace the
    // counting one.
    platform.window = std::make_unique<CountingWindow>(shown);
    game.env.home = home.path;
  }
};

// Swallows the Failure of a save that did not work, so a test can repeat the attempt as a held key
// would; other exceptions still end the test.
void Save(lv::Game& game) {
  try {
    lv::WriteSaveFile(game);
  } catch (const lv::Failure&) {
  }
}

}  // namespace

TEST(WriteProblems, AHeldSaveKeyTellsOnceUntilASaveSucceeds) {
  Fixture f;
  // The first entry names the save file: "Trail" gives Trail.sav in the home folder, the path
  // blocked below.
  f.game.state.SaveData[0] = std::string("Trail");
  for (int i = 1; i <= 3; ++i) f.game.state.SaveData[i] = static_cast<int16_t>(i);
  auto save = f.home / "Trail.sav";
  fs::create_directory(save);  // the save cannot replace a folder
  testing::internal::CaptureStderr();
  for (int i = 0; i < 5; ++i) Save(f.game);
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(f.shown.size(), 1u);
  EXPECT_EQ(f.shown[0].rfind("the game cannot be saved: ", 0), 0u) << f.shown[0];
  // Comparing the whole of stderr also proves that the four later attempts printed nothing.
  EXPECT_EQ(err, "leapvista: " + f.shown[0] + "\n");

  // The folder is empty, so remove can delete it. The save that then works is what ends the
  // silence; the new file must go before a folder can take its name again.
  fs::remove(save);
  Save(f.game);
  ASSERT_TRUE(fs::is_regular_file(save));
  fs::remove(save);
  fs::create_directory(save);
  testing::internal::CaptureStderr();
  Save(f.game);
  Save(f.game);
  testing::internal::GetCapturedStderr();
  // The count runs over the whole test: one box from the first five attempts and one from the last
  // two.
  EXPECT_EQ(f.shown.size(), 2u) << "told again after a save that worked";
}

TEST(WriteProblems, SettingsThatCannotBeWrittenAreToldOnceForBothWritesOfAClose) {
  Fixture f;
  fs::create_directories(f.home / "system/config.dat");  // a folder: no file can replace it
  testing::internal::CaptureStderr();
  int16_t cancel = 0;
  // Both calls share one game, so the second failure meets the first one's record and adds neither
  // a box nor a line.
  lv::Unload(f.game, cancel);
  lv::Unload(f.game, cancel);
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(f.shown.size(), 1u);
  EXPECT_EQ(f.shown[0].rfind("the settings cannot be written: ", 0), 0u) << f.shown[0];
  EXPECT_NE(f.shown[0].find("config.dat"), std::string::npos) << f.shown[0];
  EXPECT_EQ(err, "leapvista: " + f.shown[0] + "\n");
}
