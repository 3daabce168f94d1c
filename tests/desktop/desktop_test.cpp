// SPDX-License-Identifier: MIT
// The desktop back end under a virtual X server, in-process: scaled
// screenshots, the fullscreen toggle and a virtual gamepad driving the title
// menu. Skipped where Xvfb or xdotool is missing.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <regex>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include "app/run.h"
#include "desktop/desktop.h"
#include "shell/form.h"
#include "loop/main_loop.h"
#include "support/paths.h"
#include "support/sdl_events.h"
#include "support/session.h"
#include "support/x_server.h"

using namespace lvtest;

namespace {

using lvtest::PushKey;

struct Desktop : WindowSuite<Desktop> {};

// Runs the title menu on the desktop for `frames` passes.
void RunDesktop(const lv::DesktopOptions& options, int frames, Hook& hook, lv::Game** out = nullptr) {
  lv::Platform platform;
  ASSERT_EQ(lv::InstallDesktop(platform, options).ErrorText(), "");
  lv::Game game(platform);
  TempDir home;
  game.env.home = home.path;
  if (out) *out = &game;
  lv::MainOptions mo;
  mo.frames = frames;
  mo.seed = 1;
  mo.observer = &hook;
  lv::Main(game, mo);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
}

}  // namespace

TEST_F(Desktop, ScreenshotsReplicateEachPixelAtTheWindowScale) {
  for (int scale : {1, 3}) {
    TempDir shots;
    lv::DesktopOptions o;
    o.scale = scale;
    o.screenshotDir = shots.path.string();
    lv::Surface shown;
    Hook hook;
    hook.onEnd = [&](lv::Game& g, int64_t pass) {
      if (pass == 5) {
        shown = g.form.Client;
        PushKey(SDL_SCANCODE_F12);
      }
    };
    RunDesktop(o, 8, hook);
    auto file = shots / "leapvista-0001.png";
    SDL_Surface* raw = IMG_Load(file.c_str());
    ASSERT_NE(raw, nullptr) << "scale " << scale << ": " << IMG_GetError();
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_XBGR8888, 0);
    SDL_FreeSurface(raw);
    ASSERT_EQ(s->w, 224 * scale);
    ASSERT_EQ(s->h, 224 * scale);
    int bad = 0;
    for (int y = 0; y < s->h; ++y)
      for (int x = 0; x < s->w; ++x) {
        uint32_t p = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x] & 0xFFFFFF;
        bad += p != shown.Get(x / scale, y / scale);
      }
    EXPECT_EQ(bad, 0) << "scale " << scale;
    SDL_FreeSurface(s);
    EXPECT_FALSE(std::filesystem::exists(shots / "leapvista-0002.png"));
  }
}

TEST_F(Desktop, F11AndAltEnterToggleFullscreenUnlessTheyAreGameKeys) {
  struct Case {
    bool f11IsGameKey;
    bool expectFullscreen;
  } cases[] = {{false, true}, {true, false}};
  for (const auto& c : cases) {
    lv::DesktopOptions o;
    o.gameKeys = [&] {
      lv::GameKeySet k = lv::kDefaultGameKeys;
      if (c.f11IsGameKey) k[lv::kSlotSpare] = 122;
      return k;
    };
    Hook hook;
    bool wasFullscreen = false, afterAltEnter = false;
    int w = 0, h = 0;
    hook.onEnd = [&](lv::Game&, int64_t pass) {
      SDL_Window* win = SDL_GetKeyboardFocus() ? SDL_GetKeyboardFocus() : SDL_GetWindowFromID(1);
      if (pass == 2) PushKey(SDL_SCANCODE_F11);
      if (pass == 4 && win) {
        wasFullscreen = (SDL_GetWindowFlags(win) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
        PushKey(SDL_SCANCODE_RETURN, KMOD_LALT);
      }
      if (pass == 7 && win) {
        afterAltEnter = (SDL_GetWindowFlags(win) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_GetWindowSize(win, &w, &h);
      }
    };
    RunDesktop(o, 9, hook);
    EXPECT_EQ(wasFullscreen, c.expectFullscreen);
    EXPECT_EQ(afterAltEnter, !c.expectFullscreen) << "Alt+Enter toggles as well";
    if (c.expectFullscreen) {
      EXPECT_EQ(w, 224);
      EXPECT_EQ(h, 224);
    }
  }
}

TEST_F(Desktop, AVirtualGamepadMovesTheTitleCursor) {
  lv::DesktopOptions o;
  Hook hook;
  int joystick = -1;
  SDL_Joystick* stick = nullptr;
  std::vector<int> cursor;
  hook.onBegin = [&](lv::Game&, int64_t pass) {
    if (pass == 1) {
      FocusOurWindow();
      joystick = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                           SDL_CONTROLLER_BUTTON_MAX, 0);
      stick = SDL_JoystickOpen(joystick);
    }
    if (stick && pass == 20) SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1);
    if (stick && pass == 22) SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0);
    if (stick && pass == 30) SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1);
    if (stick && pass == 31) SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0);
  };
  hook.onEnd = [&](lv::Game& g, int64_t) { cursor.push_back(g.state.MenuCursor); };
  RunDesktop(o, 40, hook);
  if (stick) SDL_JoystickClose(stick);
  if (joystick >= 0) SDL_JoystickDetachVirtual(joystick);
  ASSERT_EQ(cursor.size(), 40u);
  EXPECT_EQ(cursor[15], 0);
  EXPECT_EQ(cursor[25], 1) << "the D-pad acts as the down key";
  EXPECT_EQ(cursor[39], 2);
}

TEST_F(Desktop, ADesktopRecordingReplaysHeadlessToTheSameTrace) {
  TempDir home, work;
  WriteDefaultSettings(home.path);
  auto rec = work / "rec.txt", desktopTrace = work / "desktop.jsonl";
  // Real key presses from outside, through the X server, while the title
  // menu runs: down, down, up, and Space on "Load" (no game: nothing acts).
  // The session ends once they are in.
  Typist typist("key --delay 150 Down Down Up space sleep 0.3");
  int status = lv::RunApp({"--home", home.path.string(), "--frames", "2400", "--seed", "5", "--record", rec.string(),
                           "--trace", desktopTrace.string()},
                          lvtest::PlayerExe());
  int typed = typist.Finish();
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS | SDL_INIT_AUDIO);
  ASSERT_EQ(status, 0);
  std::string recorded = ReadText(rec);
  ASSERT_EQ(typed, 0) << "the typist did not send every key (see its line above)";
  ASSERT_EQ(recorded.rfind("# leapvista recording\n# seed 5\n", 0), 0u) << recorded;
  EXPECT_TRUE(recorded.find(" 40") != std::string::npos || recorded.find(" +40") != std::string::npos)
      << "the Down key was recorded:\n" << recorded;

  auto replay = RunHeadless(home.path, {"--seed", "5"}, recorded);
  ASSERT_EQ(replay.status, 0) << replay.err;
  std::vector<std::string> desktop;
  std::istringstream in(ReadText(desktopTrace));
  for (std::string line; std::getline(in, line);) desktop.push_back(line);
  EXPECT_EQ(desktop, replay.lines);
  int moves = 0;
  for (size_t i = 1; i < replay.trace.size(); ++i)
    moves += replay.trace[i]["cursor"].Int() != replay.trace[i - 1]["cursor"].Int();
  // At least one press must have reached the menu for the comparison to
  // mean anything.
  EXPECT_GE(moves, 1);
}

// Escape stands for the pause key unless a game key already is Escape; the
// key code the game is told of is the pause key's, so a recording replays
// headless unchanged.
TEST_F(Desktop, EscapeIsThePauseKeyWhereItIsNoGameKey) {
  bool escapeIsGameKey = false;
  lv::DesktopOptions o;
  o.gameKeys = [&] {  // pause is 81 (Q)
    lv::GameKeySet k = lv::kDefaultGameKeys;
    if (escapeIsGameKey) k[lv::kSlotSpare] = 27;
    return k;
  };
  lv::Platform platform;
  ASSERT_EQ(lv::InstallDesktop(platform, o).ErrorText(), "");
  platform.window->Show();
  // The window is mapped some time after Show: focus it until it has the
  // keyboard (seconds on a busy machine).
  for (int i = 0; i < 250 && !platform.window->IsActive(); ++i) {
    if (i % 10 == 0) FocusOurWindow();
    platform.window->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(platform.window->IsActive());
  struct Case {
    bool escapeIsGameKey;
    bool pauseSeen;
  } cases[] = {{false, true}, {true, false}};
  for (const auto& c : cases) {
    escapeIsGameKey = c.escapeIsGameKey;
    PushKey(SDL_SCANCODE_ESCAPE);
    platform.window->ProcessMessages();
    EXPECT_EQ(platform.keyboard->KeyDown(81), c.pauseSeen) << "Escape is a game key: " << c.escapeIsGameKey;
    EXPECT_FALSE(platform.keyboard->KeyDown(81)) << "a tap counts once";
    platform.keyboard->KeyDown(27);
  }
  platform.window->Destroy();
  platform = lv::Platform();
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
}

// Escape pauses a stage on the desktop, and the recording names the pause
// key the game asked for: the headless replay pauses in the same frame.
TEST_F(Desktop, EscapePausesAndTheRecordingReplaysHeadless) {
  TempDir home, work;
  WriteDefaultSettings(home.path);
  std::filesystem::copy(std::filesystem::path(lvtest::SourceDir()) / "games/demo", work / "demo");
  std::string game = (work / "demo/demo.lvd").string();
  auto rec = work / "rec.txt", desktopTrace = work / "desktop.jsonl";
  // The typist finds and focuses the window (keys sent without the focus
  // are lost); the session ends once the keys are in.
  Typist typist("key --delay 400 space Escape sleep 0.3");
  int status = lv::RunApp({"--home", home.path.string(), "--scale", "1", "--frames", "2400", "--seed", "5", "--record",
                           rec.string(), "--trace", desktopTrace.string(), game},
                          lvtest::PlayerExe());
  int typed = typist.Finish();
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS | SDL_INIT_AUDIO);
  ASSERT_EQ(status, 0);
  std::string recorded = ReadText(rec);
  ASSERT_EQ(typed, 0) << "the typist did not send every key (see its line above)";
  for (const char* escape : {" 27", "+27"})
    EXPECT_EQ(recorded.find(escape), std::string::npos) << "Escape is not a key the game asked for:\n" << recorded;
  auto replay = RunHeadless(home.path, {"--seed", "5", game}, recorded);
  ASSERT_EQ(replay.status, 0) << replay.err;
  std::vector<std::string> desktop;
  std::istringstream in(ReadText(desktopTrace));
  for (std::string line; std::getline(in, line);) desktop.push_back(line);
  EXPECT_EQ(desktop, replay.lines);
  bool paused = false;
  for (const auto& pass : replay.trace) paused = paused || pass["scene"].Int() == 10;
  EXPECT_TRUE(paused) << "Escape paused the stage:\n" << recorded;
}

// Not a test of its own: the child that ShowsALongReport starts, showing a
// box of LV_BOX_TEXT_BYTES bytes (skipped when run any other way).
TEST(DesktopBoxChild, ShowsTheBoxItIsAskedFor) {
  const char* bytes = std::getenv("LV_BOX_TEXT_BYTES");
  if (!bytes) GTEST_SKIP() << "run by Desktop.ALongReportFitsABoxAndSigtermTakesItDown";
  std::string text;
  for (int i = 0; text.size() < static_cast<size_t>(std::atoi(bytes)); ++i)
    text += "/a/long/path/to/a/game/number/" + std::to_string(i) + ".lvd cannot be read; ";
  lv::ShowDesktopNotice("Leapvista long report", text.substr(0, static_cast<size_t>(std::atoi(bytes))));
}

// An 8,180-byte text in one line made SDL's X11 box fail (BadAlloc) and
// show nothing: cut to what the box can show, it is on screen, within it.
// SIGTERM ends the process showing it, and takes the box down with it.
TEST_F(Desktop, ALongReportFitsABoxAndSigtermTakesItDown) {
  pid_t child = fork();
  if (child == 0) {
    setenv("LV_BOX_TEXT_BYTES", "8180", 1);
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    execl(exe.c_str(), exe.c_str(), "--gtest_filter=DesktopBoxChild.*", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string found;
  for (int i = 0; i < 100 && found.empty(); ++i) {
    FILE* p = popen("xwininfo -root -tree 2>/dev/null | grep -F '\"Leapvista long report\"'", "r");
    char line[512];
    if (p && fgets(line, sizeof line, p)) found = line;
    if (p) pclose(p);
    if (found.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(found.empty()) << "no box on screen";
  std::smatch g;
  ASSERT_TRUE(std::regex_search(found, g, std::regex(R"((\d+)x(\d+)\+(-?\d+)\+(-?\d+))"))) << found;
  int w = std::stoi(g[1]), h = std::stoi(g[2]), x = std::stoi(g[3]), y = std::stoi(g[4]);
  EXPECT_LE(x + w, 1024) << found;
  EXPECT_LE(y + h, 768) << found;
  kill(child, SIGTERM);
  int status = 0;
  for (int i = 0; i < 50 && waitpid(child, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (waitpid(child, &status, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "SIGTERM did not end the process showing the box";
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_NE(std::system("xwininfo -root -tree 2>/dev/null | grep -qF '\"Leapvista long report\"'"), 0)
      << "the box outlived its process";
}

TEST(BoxText, LongTextsAreCutToWhatTheBoxShows) {
  EXPECT_EQ(lv::BoxText("short\nand plain"), "short\nand plain");
  EXPECT_EQ(lv::BoxText(""), "");
  std::string longLine;
  while (longLine.size() < 8180) longLine += "word ";
  std::string cut = lv::BoxText(longLine);
  std::istringstream in(cut);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), lv::kBoxLines + 1);
  for (const auto& l : lines) EXPECT_LE(l.size(), lv::kBoxLineBytes);
  EXPECT_EQ(lines[0].back(), 'd') << "broken at a space";
  EXPECT_EQ(lines.back(), "... (the whole text is on the standard error)");
  // No character is split: 200 three-byte characters without a space.
  std::string kana;
  for (int i = 0; i < 200; ++i) kana += "\xE3\x81\x82";
  for (const auto& piece : {lv::BoxText(kana)}) {
    std::istringstream k(piece);
    for (std::string l; std::getline(k, l);) EXPECT_EQ(l.size() % 3, 0u) << l.size();
  }
}
