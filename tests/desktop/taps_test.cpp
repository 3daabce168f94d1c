// SPDX-License-Identifier: MIT
// Taps and holds of real keys, through a virtual X server and xdotool:
// the desktop takes in a press and its release within one message step as
// a tap, its recording holds it as `+CODE`, and every recording replays
// headless to the desktop's trace, byte for byte. Skipped where Xvfb or
// xdotool is missing.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "app/run.h"
#include "app/trace.h"
#include "desktop/desktop.h"
#include "loop/main_loop.h"
#include "media/music/silent_audio.h"
#include "record/recorder.h"
#include "support/paths.h"
#include "support/session.h"
#include "support/x_server.h"

using namespace lvtest;

namespace {

struct DesktopTaps : WindowSuite<DesktopTaps> {};

void Sh(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
  }
}

// Pumps SDL's events until the release of this key is queued (the press
// came before it), or 30 s have passed; nothing is taken from the queue.
bool WaitForRelease(SDL_Scancode key) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < until) {
    SDL_PumpEvents();
    SDL_Event events[64];
    int n = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_KEYUP, SDL_KEYUP);
    for (int i = 0; i < n; ++i)
      if (events[i].key.keysym.scancode == key) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// A pass observer that writes the trace as the player's --trace does.
class Traced : public lv::PassObserver {
 public:
  std::function<void(lv::Game&)> onBegin, onEnd;
  std::vector<std::string> lines;
  void BeginPass(lv::Game& g) override {
    if (onBegin) onBegin(g);
  }
  void EndPass(lv::Game& g, int call, const std::optional<std::string>& failure) override {
    if (onEnd) onEnd(g);
    lines.push_back(lv::TraceLine(g, call, failure));
  }
};

}  // namespace

// The absolute case: a 1 ms tap of Space, sent and queued in full before a
// pass's message step, on the title's Start. That pass opens the stage,
// and the recording holds the tap.
TEST_F(DesktopTaps, AOneMillisecondTapOnStartOpensTheStageAndIsRecordedAsATap) {
  TempDir home, work;
  WriteDefaultSettings(home.path);
  std::filesystem::copy(std::filesystem::path(SourceDir()) / "games/demo", work / "demo");
  std::string game = (work / "demo/demo.lvd").string();

  lv::Platform platform;
  platform.logEnabled = true;
  // The tune's clock as the headless player keeps it: the keys are what
  // this test is about.
  platform.audio = std::make_unique<lv::SilentAudio>();
  lv::DesktopOptions o;
  o.scale = 1;
  ASSERT_EQ(lv::InstallDesktop(platform, o).ErrorText(), "");
  std::string recorded;
  lv::RecordingHeader header;
  header.seed = 5;
  lv::Recorder recorder([&](const std::string& t) { recorded += t; }, header);
  recorder.Attach(platform);
  lv::Game g(platform);
  g.env.home = home.path;

  int64_t tapFrame = -1, pass = 0;
  int sceneAtTap = -1;
  Traced hook;
  hook.onBegin = [&](lv::Game& gm) {
    recorder.BeginPass(gm.state.FrameCount);
    if (tapFrame < 0 && !platform.window->IsActive()) {
      if (pass++ % 10 == 0) FocusOurWindow();
      return;
    }
    if (tapFrame < 0) {
      Sh("xdotool keydown space sleep 0.001 keyup space");
      ASSERT_TRUE(WaitForRelease(SDL_SCANCODE_SPACE)) << "the tap did not reach the window";
      tapFrame = gm.state.FrameCount;
    }
    if (tapFrame >= 0 && gm.state.FrameCount == tapFrame + 8) {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }
  };
  hook.onEnd = [&](lv::Game& gm) {
    recorder.EndPass();
    if (gm.state.FrameCount == tapFrame) sceneAtTap = gm.state.Scene;
  };
  lv::MainOptions mo;
  mo.commandLine = game;
  mo.seed = 5;
  mo.frames = 400;  // a bound only: the close request ends the session
  mo.observer = &hook;
  lv::Main(g, mo);
  recorder.Finish();
  platform = lv::Platform();
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS | SDL_INIT_AUDIO);

  ASSERT_GE(tapFrame, 100) << "the window never had the focus";
  EXPECT_EQ(sceneAtTap, 3) << "the tap on Start opened the stage in its pass";
  std::string tap = "\n" + std::to_string(tapFrame) + " +32\n";
  EXPECT_NE(recorded.find(tap), std::string::npos) << recorded;

  auto replay = RunHeadless(home.path, {"--seed", "5", game}, recorded);
  ASSERT_EQ(replay.status, 0) << replay.err;
  EXPECT_EQ(replay.lines, hook.lines);
}

namespace {

// A press held for `seconds`, then a pause of `after`.
std::string Press(const char* key, double seconds, double after) {
  std::ostringstream o;
  o << " keydown " << key << " sleep " << seconds << " keyup " << key << " sleep " << after;
  return o.str();
}

}  // namespace

// Taps of 1, 10 and 30 ms and holds, sent at the X server's own pace, on
// the title, in play and in the pause scene: whatever passes they fell in,
// the recording replays headless to the desktop's trace. The session ends
// by a close request once the keys are sent, so a slow machine only makes
// it longer.
TEST_F(DesktopTaps, TapsAndHoldsEverywhereReplayHeadlessToTheSameTrace) {
  TempDir home, work;
  WriteDefaultSettings(home.path);
  std::filesystem::copy(std::filesystem::path(SourceDir()) / "games/demo", work / "demo");
  std::string game = (work / "demo/demo.lvd").string();
  auto rec = work / "rec.txt", desktopTrace = work / "desktop.jsonl";
  std::string keys =
      // The title: Down, Up, Down, and Up held for less than the menu's
      // repeat, back on Start; Space on it opens the stage.
      Press("Down", 0.001, 0.1) + Press("Up", 0.01, 0.1) + Press("Down", 0.03, 0.1) + Press("Up", 0.12, 0.1) +
      Press("space", 0.001, 0.3) +
      // Play: walking and jumping, tapped and held.
      Press("Right", 0.001, 0.1) + Press("Right", 0.01, 0.1) + Press("Right", 0.03, 0.1) + Press("Right", 0.25, 0.1) +
      Press("space", 0.001, 0.1) + Press("space", 0.01, 0.1) + Press("space", 0.03, 0.1) + Press("space", 0.2, 0.3) +
      // Pause (its key then waits 30 frames), resume, pause by a held key,
      // and the jump key held back to the title.
      Press("q", 0.001, 0.8) + Press("Right", 0.01, 0.1) + Press("q", 0.03, 0.8) + Press("q", 0.2, 0.6) +
      Press("space", 0.15, 0.3) + Press("Down", 0.2, 0.2);
  Typist typist(keys);
  int status = lv::RunApp({"--home", home.path.string(), "--scale", "1", "--frames", "2400", "--seed", "5",
                           "--record", rec.string(), "--trace", desktopTrace.string(), game},
                          PlayerExe());
  int typed = typist.Finish();
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS | SDL_INIT_AUDIO);
  ASSERT_EQ(status, 0);
  std::string recorded = ReadText(rec);
  ASSERT_EQ(typed, 0) << "the typist did not send every key (see its line above)";
  ASSERT_NE(recorded.find(" !close\n"), std::string::npos)
      << "the session reached its bound of 2400 frames before the keys were in:\n" << recorded;
  EXPECT_NE(recorded.find("\n# game "), std::string::npos) << recorded;
  EXPECT_NE(recorded.find(" +"), std::string::npos) << "the 1 ms taps are taps:\n" << recorded;
  auto replay = RunHeadless(home.path, {"--seed", "5", game}, recorded);
  ASSERT_EQ(replay.status, 0) << replay.err;
  std::vector<std::string> desktop;
  std::istringstream in(ReadText(desktopTrace));
  for (std::string line; std::getline(in, line);) desktop.push_back(line);
  EXPECT_EQ(desktop, replay.lines) << recorded;
  std::set<int> scenes;
  for (const auto& pass : replay.trace) scenes.insert(static_cast<int>(pass["scene"].Int()));
  EXPECT_EQ(scenes, (std::set<int>{1, 3, 10})) << "title, play and pause:\n" << recorded;
}
