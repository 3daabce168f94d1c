// SPDX-License-Identifier: MIT
#include "support/x_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <random>

namespace lvtest {

bool Have(const char* tool) {
  std::string cmd = "command -v ";
  cmd += tool;
  cmd += " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}


XServer::XServer() {
  std::random_device seed;
  std::mt19937 pick(seed());
  char log[] = "/tmp/lvxvfb-XXXXXX";
  int logFd = mkstemp(log);
  for (int attempt = 0; attempt < 8 && logFd >= 0; ++attempt) {
    std::string display = ":" + std::to_string(2000 + pick() % 20000);
    int fds[2];
    if (pipe(fds) != 0) break;
    if (ftruncate(logFd, 0) != 0) break;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      dup2(logFd, 2);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
             "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string ready;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') ready += c;  // the number, once it accepts clients
    close(fds[0]);
    std::string written;
    char buf[512];
    ssize_t n;
    while ((n = pread(logFd, buf, sizeof buf, static_cast<off_t>(written.size()))) > 0) written.append(buf, n);
    if (!ready.empty() && written.find("already running") == std::string::npos) {
      display_ = display;
      break;
    }
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  if (logFd >= 0) {
    close(logFd);
    unlink(log);
  }
  setenv("DISPLAY", display_.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // No session bus: SDL's video start would otherwise reach the desktop's
  // (its input method then takes the keys) or fork libdbus's autolaunch.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
}

XServer::~XServer() {
  if (pid_ <= 0) return;  // kill(-1) would signal every process
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

namespace {

// The text for inside single quotes of the shell.
std::string Quoted(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out;
}

// Sets w to the visible window of this process (by its process, or either
// caption), or to nothing.
std::string FindWindowShell() {
  return "w=$(xdotool search --onlyvisible --pid " + std::to_string(getpid()) +
         " 2>/dev/null | head -n 1); [ -n \"$w\" ] || w=$(xdotool search --onlyvisible --name "
         "'^(Leapvista|Hop Trail)$' 2>/dev/null | head -n 1)";
}

}  // namespace

void FocusOurWindow() {
  // A focus that fails shows in the test's own checks.
  std::string focus = FindWindowShell() + "; [ -n \"$w\" ] && xdotool windowfocus --sync \"$w\"";
  if (std::system(("timeout 5 sh -c '" + Quoted(focus) + "' >/dev/null 2>&1").c_str()) != 0) {
  }
}

std::string TypistScript(const std::string& keys) {
  // Loose bounds (some 60 s for the window, 30 s for the focus): a
  // sanitizer build on two busy cores takes seconds to show it.
  return FindWindowShell() + R"sh(
    i=0; while [ -z "$w" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); )sh" + FindWindowShell() + R"sh(; done
    [ -n "$w" ] || { echo "typist: no window of process )sh" + std::to_string(getpid()) + R"sh(" >&2; exit 1; }
    i=0; while [ "$(xdotool getwindowfocus 2>/dev/null)" != "$w" ] && [ $i -lt 300 ]; do xdotool windowfocus "$w" 2>/dev/null; sleep 0.1; i=$((i + 1)); done
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$w" ] || { echo "typist: window $w not focused" >&2; exit 1; }
    read -r go <&3 || { echo "typist: the player never took the focus" >&2; exit 1; }
    xdotool )sh" + keys;
}

Typist::Typist(const std::string& xdotoolArguments) {
  // Bounded, so that a typist stuck on a server that stopped answering
  // cannot hold the test up.
  std::string script = TypistScript(xdotoolArguments);
  const char* argv[] = {"timeout", "120", "sh", "-c", script.c_str(), nullptr};
  // The typist reads a line on its fd 3 once the player has the focus.
  int go[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (pipe2(go, O_CLOEXEC) == 0) posix_spawn_file_actions_adddup2(&actions, go[0], 3);
  if (go[0] < 0 ||
      posix_spawnp(&pid_, "timeout", &actions, nullptr, const_cast<char* const*>(argv), environ) != 0)
    pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (go[0] >= 0) close(go[0]);
  closer_ = std::thread([this, ready = go[1]] {
    // SDL takes the focus a while after the X server gives it (it waits
    // 200 ms, and a busy machine longer); keys before it are not the
    // player's. Only the pointer is read here, never what it points to.
    bool focused = false, ended = false;
    int raw = 0;
    for (int i = 0; i < 6000 && pid_ > 0 && !focused && !ended; ++i) {
      focused = SDL_GetKeyboardFocus() != nullptr;
      ended = !focused && waitpid(pid_, &raw, WNOHANG) == pid_;
      if (!focused && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (focused && write(ready, "go\n", 3) != 3) {
    }
    if (ready >= 0) close(ready);
    if (!ended && pid_ > 0) ended = waitpid(pid_, &raw, 0) == pid_;
    if (ended) status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
}

Typist::~Typist() { Finish(); }

int Typist::Finish() {
  if (closer_.joinable()) closer_.join();
  return status_;
}

}  // namespace lvtest
