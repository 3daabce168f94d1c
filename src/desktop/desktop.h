// SPDX-License-Identifier: MIT
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "base/result.h"
#include "desktop/instance_socket.h"
#include "input/key_rules.h"
#include "platform/platform.h"

namespace lv {

struct DesktopOptions {
  // The window is 224 x scale pixels square, clamped to the screen; 1 is
  // the original window at its original place; 0 picks the remembered
  // scale, or the largest that fits three quarters of the screen.
  int scale = 1;
  bool fullscreen = false;  // letterboxed at the largest whole scale
  std::string screenshotDir;  // F12 writes numbered PNGs here
  // Where the window's last scale and fullscreen are kept between runs;
  // empty: nothing is remembered.
  std::string stateFile;
  // The socket that takes games from second launches, listening already
  // (the lock step opens it before the display); null: none.
  std::shared_ptr<InstanceServer> instance;
  // Set while games from second launches cannot be opened (a recording is
  // being watched): the reason they are refused. The window is still raised.
  std::string refuseGames;
  // SDL game controller mapping lines of our own (from --configure), added
  // to SDL's built-in ones.
  std::string padMappings;
  // After each screenshot: the folder, how its write went and the line to
  // tell the player when it failed.
  std::function<void(const std::string& dir, const Status& written, const std::string& line)> onScreenshot;
  // The game's eight keys as they are now (unset: the defaults): the pads
  // stand for them, Escape for the pause key where it is none of them, and
  // F11, F12 and Alt+Enter act only when they are none of them.
  std::function<GameKeySet()> gameKeys;
};

// Starts SDL's video on a real display: X11, then Wayland when
// WAYLAND_DISPLAY is set, or the driver SDL_VIDEODRIVER names. Never SDL's
// offscreen fallback. Its problem (no file's) says what was tried and why
// it failed.
Status OpenDisplay();

// Fills the platform with the desktop back end: an SDL2 window, keys, pads
// and the precise frame sleep. Fails, with OpenDisplay's problem, when SDL's
// video cannot start (no display).
Status InstallDesktop(Platform& platform, const DesktopOptions& options = {});

// A box of its own, outside any game window (what a second launch whose
// hand-over failed tells the player, or --configure's problems). Opens the
// display when it is not open yet; false when there is none. With
// `closeAfterSeconds` the box closes itself then, if no one closed it.
bool ShowDesktopNotice(const std::string& caption, const std::string& text, int closeAfterSeconds = 0);

// A box's text cut to what SDL's box can show: lines of at most
// kBoxLineBytes (longer ones are broken, at a space where there is one),
// at most kBoxLines of them, the last saying that the rest is on stderr.
inline constexpr size_t kBoxLineBytes = 100;
inline constexpr size_t kBoxLines = 24;
std::string BoxText(const std::string& text);

// The remembered window: the whole scale last drawn in a window and
// whether the player left in fullscreen.
struct WindowState {
  int scale = 0;  // 0: none remembered
  bool fullscreen = false;
};
WindowState ReadWindowState(const std::string& path);
std::string WindowStateText(const WindowState& state);

// The next free numbered name in the folder (leapvista-0001.png, ...).
std::string NextScreenshotPath(const std::string& dir);

}  // namespace lv
