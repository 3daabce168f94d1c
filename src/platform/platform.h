// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/report.h"
#include "gfx/surface.h"
#include "platform/key_listener.h"

namespace lv {

// The seam between the game and the machine. The game sees only these
// interfaces; three back ends implement them: the desktop's (SDL2,
// desktop/), the headless one (headless/) and the browser's (emscripten,
// web/). The null back end (null_platform.h) fills what a back end has no
// machine for.

enum class BoxIcon { Information, Warning };

class Window {
 public:
  virtual ~Window() = default;
  virtual void SetCaption(const std::string& utf8) = 0;
  // A 32 x 32 picture; `opaque` is 1 where the icon shows, 0 where it is
  // transparent.
  virtual void SetIcon(const Surface& icon, const std::vector<uint8_t>& opaque) = 0;
  virtual void Show() = 0;
  // Our window is the active window (it has the keyboard focus).
  virtual bool IsActive() = 0;
  // Handles all pending messages; true when a close request came among them.
  virtual bool ProcessMessages() = 0;
  // Shows the 224 x 224 client area.
  virtual void Present(const Surface& client) = 0;
  // A modal message box with one OK button.
  virtual void MessageBox(const std::string& caption, const std::string& text, BoxIcon icon) = 0;
  // A problem the player must be told of, beside its stderr line: the
  // desktop shows it in a box of its own, the page in a box on the page;
  // headless shows nothing. Not one of the game's message boxes, so never
  // in the trace.
  virtual void ShowProblem(const std::string& /*line*/) {}
  // A game handed to the running player, the newest since the last call:
  // on the desktop a second launch's path, on the page a dropped game; none
  // where nothing can hand one over (headless, a scripted page).
  virtual std::optional<std::string> TakeOpenRequest() { return std::nullopt; }
  virtual void Destroy() = 0;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // GetAsyncKeyState's contract: the key is down now, or was pressed since
  // the previous query of that key. Keys count only while our window is
  // active.
  virtual bool KeyDown(int virtualKey) = 0;
  // Tells the listener (none: null) what each message step took in and
  // what each query read. A keyboard that cannot tell does nothing.
  virtual void Listen(KeyListener* /*listener*/) {}
};

class Audio {
 public:
  virtual ~Audio() = default;
  // Plays a wave asynchronously; a new wave ends the one playing.
  virtual void PlayWave(const std::string& path) = 0;
  // One MCI command string; returns 0 or an error code; `reply` receives
  // the reply text (empty on error).
  virtual int SendMci(const std::string& command, std::string& reply) = 0;
  // The main loop's sleep step passed `ms` milliseconds: the clock of the
  // music devices that count passes, not real time (headless, the page).
  virtual void AdvanceClock(int /*ms*/) {}
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // The open-file dialog: the chosen full path, or empty when cancelled.
  virtual std::string OpenFile(const std::string& title, const std::string& filterName,
                               const std::string& pattern) = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // The main loop's 25 ms sleep step.
  virtual void FrameSleep(int ms) = 0;
  // Any other sleep (the wait after "Exit").
  virtual void Sleep(int ms) = 0;
};

// Renders UTF-8 text into a surface: glyphs in the colour, nothing else
// touched. (x, y) is the top-left of the text's cell.
class TextRenderer {
 public:
  virtual ~TextRenderer() = default;
  virtual void Print(Canvas& dst, int x, int y, int points, Color color, const std::string& utf8) = 0;
  // The rectangle [x0, x1) x [y0, y1) that Print with these arguments may
  // draw in; false when the renderer cannot tell.
  virtual bool Bounds(int /*x*/, int /*y*/, int /*points*/, const std::string& /*utf8*/, int /*box*/[4]) {
    return false;
  }
  // Print with `outline` at the four axis neighbours of (x, y), then with
  // `color` at (x, y), in one pass: the pixels of those five calls. False,
  // drawing nothing, when the renderer cannot.
  virtual bool PrintOutlined(Canvas& /*dst*/, int /*x*/, int /*y*/, int /*points*/, Color /*outline*/,
                             Color /*color*/, const std::string& /*utf8*/) {
    return false;
  }
};

// What the platform was asked to do in one pass of the main loop, for the
// trace.
struct PassLog {
  std::vector<std::string> waves;
  std::vector<std::string> mci;
  std::vector<std::string> boxes;
  void Clear() {
    waves.clear();
    mci.clear();
    boxes.clear();
  }
};

struct Platform {
  std::unique_ptr<Window> window;
  std::unique_ptr<Keyboard> keyboard;
  std::unique_ptr<Audio> audio;
  std::unique_ptr<Dialogs> dialogs;
  std::unique_ptr<Clock> clock;
  std::unique_ptr<TextRenderer> text;
  PassLog log;
  bool logEnabled = false;

  void PlayWave(const std::string& path) {
    if (logEnabled) log.waves.push_back(path);
    audio->PlayWave(path);
  }
  int SendMci(const std::string& command, std::string& reply) {
    if (logEnabled) log.mci.push_back(command);
    return audio->SendMci(command, reply);
  }
  // A game that did not load, a file that could not be written, settings
  // that could not be read: one line on stderr ("leapvista: " + line), and
  // the same line in the back end's problem box (Window::ShowProblem).
  void ReportProblem(const std::string& line) {
    ReportLine(line);
    if (window) window->ShowProblem(line);
  }
  void MessageBox(const std::string& caption, const std::string& text, BoxIcon icon = BoxIcon::Information) {
    if (logEnabled) log.boxes.push_back(text);
    window->MessageBox(caption, text, icon);
  }
};

}  // namespace lv
