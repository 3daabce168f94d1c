// SPDX-License-Identifier: MIT
#pragma once
// A virtual X server for the tests of real windows, and what they share:
// whether a tool is installed, a pass observer, the focus on our window.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdlib>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "loop/main_loop.h"

namespace lvtest {

bool Have(const char* tool);

// One virtual X server, for the whole suite of a file.
class XServer {
 public:
  // A random high number, tried again when taken (see lib.sh: a server
  // in another mount namespace can hold a number's abstract socket without
  // a lock file here; Xvfb then takes the number and clients reach the
  // other server). -noreset: a server resetting after its last client
  // left drops a client that connects meanwhile.
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

 private:
  std::string display_;
  pid_t pid_ = -1;
};

class Hook : public lv::PassObserver {
 public:
  std::function<void(lv::Game&, int64_t)> onBegin, onEnd;
  int64_t pass = 0;
  void BeginPass(lv::Game& g) override {
    if (onBegin) onBegin(g, pass);
  }
  void EndPass(lv::Game& g, int, const std::optional<std::string>&) override {
    if (onEnd) onEnd(g, pass);
    ++pass;
  }
};

void FocusOurWindow();

// The fixture of a suite of window tests (Suite: the suite's own class, so
// that each has its server): one X server for the suite, SDL started
// afresh on it (an earlier test of the process may have left its video
// open on the dummy driver), the tests skipped without Xvfb or xdotool.
template <typename Suite>
class WindowSuite : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    SDL_Quit();
    if (Have("Xvfb") && Have("xdotool")) server_ = new XServer();
  }
  static void TearDownTestSuite() {
    SDL_Quit();
    delete server_;
    server_ = nullptr;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
  }
  void SetUp() override {
    if (!server_) GTEST_SKIP() << "Xvfb or xdotool not installed";
  }

 private:
  static inline XServer* server_ = nullptr;
};

// A shell script that waits for the window of this process (by its process
// or either caption), focuses it, waits for a line on its fd 3 (the player
// has the focus), and runs `xdotool` with these arguments. Keys sent
// without the focus are lost, so it fails when it cannot focus.
std::string TypistScript(const std::string& xdotoolArguments);

// Types into the window of this process from a process of its own, then
// asks the player to close (SDL's quit event): a session that ends once its
// keys are in, however slow the machine. The process starts here, so make
// the typist before the player starts: a process forked while SDL's video
// starts can inherit the pipe of libdbus's bus autolaunch (not
// close-on-exec), and SDL then waits for the typist to end while the
// typist waits for the window.
class Typist {
 public:
  explicit Typist(const std::string& xdotoolArguments);
  ~Typist();
  Typist(const Typist&) = delete;
  Typist& operator=(const Typist&) = delete;
  // Waits for the typist; its exit status (0: every key sent).
  int Finish();

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  std::thread closer_;
};

}  // namespace lvtest
