// SPDX-License-Identifier: MIT
// What the desktop's windows answer second launches, under a virtual X
// server: the player takes only a regular file, the keys window comes
// forward and says to close it, a notice given a time closes itself.
// Skipped where Xvfb or xdotool is missing.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/report.h"
#include "desktop/configure.h"
#include "desktop/desktop.h"
#include "desktop/instance_socket.h"
#include "platform/null_platform.h"
#include "support/session.h"
#include "support/x_server.h"

using namespace lvtest;

namespace {

struct DesktopLaunches : WindowSuite<DesktopLaunches> {
  void SetUp() override {
    WindowSuite::SetUp();
    // The socket in the program folder, where the requests look for it.
    if (const char* r = std::getenv("XDG_RUNTIME_DIR")) runtime_ = r;
    unsetenv("XDG_RUNTIME_DIR");
  }
  void TearDown() override {
    if (runtime_) setenv("XDG_RUNTIME_DIR", runtime_->c_str(), 1);
  }
  std::optional<std::string> runtime_;
};

}  // namespace

// The running player refuses a handed-over path that is no regular file,
// before loading anything, with one line of its own; a game that is one
// waits for the next title pass.
TEST_F(DesktopLaunches, TheRunningPlayerTakesOnlyARegularFileFromALaunch) {
  TempDir home, files;
  WriteText(files / "game.lvd", "x");
  std::filesystem::create_directory(files / "folder.lvd");
  auto server = std::make_shared<lv::InstanceServer>();
  ASSERT_TRUE(server->Listen(home.path).listening);
  lv::Platform platform;
  lv::DesktopOptions o;
  o.instance = server;
  ASSERT_EQ(lv::InstallDesktop(platform, o).ErrorText(), "");
  std::vector<std::string> lines;
  auto old = lv::SetReportSink([&](const std::string& t) { lines.push_back(t); });
  std::string folderAnswer = "not sent", gameAnswer = "not sent";
  std::atomic<bool> done{false};
  std::thread launch([&] {
    bool freed = false;
    folderAnswer = lv::SendInstanceRequest(home.path, {true, (files / "folder.lvd").string()}, {}, freed).ErrorText();
    gameAnswer = lv::SendInstanceRequest(home.path, {true, (files / "game.lvd").string()}, {}, freed).ErrorText();
    done = true;
  });
  std::optional<std::string> request;
  for (int i = 0; i < 400 && !(done && request); ++i) {
    platform.window->ProcessMessages();
    if (auto r = platform.window->TakeOpenRequest()) request = r;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  launch.join();
  lv::SetReportSink(old);
  platform.window->Destroy();
  platform = lv::Platform();
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
  EXPECT_EQ(folderAnswer, "it is not a regular file");
  EXPECT_EQ(gameAnswer, "");
  EXPECT_EQ(request, (files / "game.lvd").string());
  EXPECT_EQ(lines, std::vector<std::string>{"leapvista: a game handed over by another launch is not opened: " +
                                            (files / "folder.lvd").string() + ": it is not a regular file\n"});
}

// The keys window answers a launch: it comes forward, and the launch is
// told to close it first.
TEST_F(DesktopLaunches, TheKeysWindowAnswersALaunch) {
  TempDir home;
  lv::InstanceServer server;
  ASSERT_TRUE(server.Listen(home.path).listening);
  std::string answer = "not sent";
  std::thread launch([&] {
    bool freed = false;
    answer = lv::SendInstanceRequest(home.path, {false, ""}, {}, freed, std::chrono::milliseconds(5000)).ErrorText();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
  lv::NullText text;
  lv::KeySettings keys;
  for (int i = 0; i < lv::kConfigureKeys; ++i) keys.keys[static_cast<size_t>(i)] = lv::kDefaultGameKeys[i];
  auto ran = lv::RunConfigureWindow(keys, keys, "", text, &server);
  launch.join();
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
  ASSERT_TRUE(ran) << ran.problem().Line();
  EXPECT_FALSE(ran.value().has_value()) << "closed without saving";
  EXPECT_EQ(answer, lv::kKeysWindowOpen);
}

// A notice given a time closes itself then, and the call returns: nothing
// waits for a click.
TEST_F(DesktopLaunches, ANoticeWithATimeClosesItself) {
  auto t0 = std::chrono::steady_clock::now();
  bool seen = false;
  std::thread look([&] {
    for (int i = 0; i < 40 && !seen; ++i) {
      seen = std::system("xwininfo -root -tree 2>/dev/null | grep -qF '\"Leapvista timed notice\"'") == 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  EXPECT_TRUE(lv::ShowDesktopNotice("Leapvista timed notice", "closes itself", 1));
  auto took = std::chrono::steady_clock::now() - t0;
  look.join();
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  EXPECT_TRUE(seen) << "the box was on screen";
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_NE(std::system("xwininfo -root -tree 2>/dev/null | grep -qF '\"Leapvista timed notice\"'"), 0)
      << "the box is gone";
}
