// SPDX-License-Identifier: MIT
#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "desktop/box.h"
#include "desktop/desktop.h"

namespace lv {

std::string BoxText(const std::string& text) {
  // SDL's X11 box draws each line in one window as wide as the longest
  // line: a line of a few thousand characters asks the server for a window
  // wider than it allows (BadAlloc) and no box shows at all.
  std::string out;
  size_t lines = 0, pos = 0;
  bool cut = false;
  for (;;) {
    size_t nl = text.find('\n', pos);
    size_t end = nl == std::string::npos ? text.size() : nl;
    do {
      size_t take = end - pos;
      if (take > kBoxLineBytes) {
        // At the last space within the bound, else at a character's start.
        take = kBoxLineBytes;
        size_t space = text.rfind(' ', pos + take);
        if (space != std::string::npos && space > pos + take / 2)
          take = space - pos;
        else
          while (take > 1 && (static_cast<unsigned char>(text[pos + take]) & 0xC0) == 0x80) --take;
      }
      if (lines == kBoxLines) {
        cut = true;
        break;
      }
      if (lines++) out += '\n';
      out.append(text, pos, take);
      pos += take;
      if (pos < end && text[pos] == ' ') ++pos;  // the space a line was broken at
    } while (pos < end);
    if (cut || nl == std::string::npos) break;
    pos = nl + 1;
  }
  if (cut) out += "\n... (the whole text is on the standard error)";
  return out;
}

namespace {

volatile sig_atomic_t boxSignal = 0;
pid_t boxThread = 0;

// Ends the child processes that a thread of ours started (the box SDL
// shows). Only calls that are safe in a signal handler.
void KillChildrenOf(pid_t thread) {
  char path[64] = "/proc/self/task/";
  size_t n = std::strlen(path);
  char digits[16];
  size_t d = 0;
  for (pid_t t = thread; t > 0 && d < sizeof digits; t /= 10) digits[d++] = static_cast<char>('0' + t % 10);
  while (d) path[n++] = digits[--d];
  std::memcpy(path + n, "/children", 10);
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char buf[256];
  ssize_t got = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  pid_t child = 0;
  for (ssize_t i = 0; i < got; ++i) {
    if (buf[i] >= '0' && buf[i] <= '9') {
      child = child * 10 + (buf[i] - '0');
    } else if (child) {
      ::kill(child, SIGKILL);
      child = 0;
    }
  }
  if (child) ::kill(child, SIGKILL);
}

// SDL's X11 box runs in a child process that SDL waits for: a signal that
// ended only this process would leave the box on screen. The handler takes
// the box down with it, and the signal is delivered again once the box is
// gone.
void EndBoxOnSignal(int sig) {
  boxSignal = sig;
  KillChildrenOf(boxThread);
}

// The child processes a thread of ours started, as the kernel lists them.
std::vector<pid_t> ChildrenOf(pid_t thread) {
  std::vector<pid_t> children;
  std::string path = "/proc/self/task/" + std::to_string(thread) + "/children";
  FILE* f = std::fopen(path.c_str(), "re");
  if (!f) return children;
  long pid = 0;
  while (std::fscanf(f, "%ld", &pid) == 1) children.push_back(static_cast<pid_t>(pid));
  std::fclose(f);
  return children;
}

}  // namespace

void ShowBox(Uint32 flags, const std::string& caption, const std::string& text, SDL_Window* parent) {
  // SDL draws its own box only for a parent window (without one Debian's
  // SDL hands the box to zenity): a hidden one stands in. SDL's X11 box
  // counts the parent's place twice, so the stand-in covers the screen from
  // its corner, and the box comes out in the middle.
  SDL_Window* own = nullptr;
  if (!parent) {
    SDL_Rect screen{0, 0, 1024, 768};
    SDL_GetDisplayBounds(0, &screen);
    parent = own = SDL_CreateWindow("", screen.x, screen.y, screen.w, screen.h, SDL_WINDOW_HIDDEN);
  }
  struct sigaction end {}, oldTerm {}, oldInt {};
  end.sa_handler = EndBoxOnSignal;
  sigemptyset(&end.sa_mask);
  boxSignal = 0;
  boxThread = static_cast<pid_t>(::syscall(SYS_gettid));
  sigaction(SIGTERM, &end, &oldTerm);
  sigaction(SIGINT, &end, &oldInt);
  SDL_ShowSimpleMessageBox(flags, caption.c_str(), BoxText(text).c_str(), parent);
  sigaction(SIGTERM, &oldTerm, nullptr);
  sigaction(SIGINT, &oldInt, nullptr);
  if (own) SDL_DestroyWindow(own);
  // As it would have been without the box: SDL's handler turns it into a
  // close request (the player then closes as usual), else it ends the
  // process.
  if (boxSignal) {
    int sig = boxSignal;
    boxSignal = 0;
    raise(sig);
  }
}

bool ShowDesktopNotice(const std::string& caption, const std::string& text, int closeAfterSeconds) {
  // A launch that is not the player may not have opened the display yet.
  if (!OpenDisplay()) return false;
  if (closeAfterSeconds <= 0) {
    ShowBox(SDL_MESSAGEBOX_INFORMATION, caption, text, nullptr);
    return true;
  }
  // SDL's box (its own, or zenity's) is a child process of the thread that
  // shows it: ended, it takes the box with it, and SDL's wait returns. Only
  // the children started for the box: the thread may have others.
  std::mutex m;
  std::condition_variable cv;
  bool shown = false;
  pid_t showing = static_cast<pid_t>(::syscall(SYS_gettid));
  std::vector<pid_t> before = ChildrenOf(showing);
  std::thread timer([&] {
    std::unique_lock<std::mutex> lock(m);
    if (cv.wait_for(lock, std::chrono::seconds(closeAfterSeconds), [&] { return shown; })) return;
    for (pid_t child : ChildrenOf(showing))
      if (std::find(before.begin(), before.end(), child) == before.end()) ::kill(child, SIGKILL);
  });
  ShowBox(SDL_MESSAGEBOX_INFORMATION, caption, text, nullptr);
  {
    std::lock_guard<std::mutex> lock(m);
    shown = true;
  }
  cv.notify_one();
  timer.join();
  return true;
}

Status OpenDisplay() {
  // The window's picture is blitted by the CPU; without this hint SDL backs
  // the window surface with OpenGL, which under a software GL costs a
  // millisecond a frame.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_WasInit(SDL_INIT_VIDEO)) return Ok();
  const char* forced = std::getenv("SDL_VIDEODRIVER");
  if (forced && *forced) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return Ok();
    return ContentProblem(std::string(forced) + ": " + SDL_GetError());
  }
  // Left to itself SDL falls back to its offscreen driver, which runs an
  // invisible player: only the two real drivers are tried, X11 first
  // (Wayland only when a compositor is named).
  std::string why;
  auto attempt = [&](const char* driver, const char* variable) {
    const char* named = std::getenv(variable);
    if (!why.empty()) why += "; ";
    if (!named || !*named) {
      why += std::string(driver) + ": " +
             (std::string(variable) == "DISPLAY" ? "no display named by DISPLAY" : "WAYLAND_DISPLAY unset");
      return false;
    }
    // Over an empty SDL_VIDEODRIVER too, which SDL would read as "any".
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
    why += std::string(driver) + ": cannot open " + variable + "=" + named + " (" + SDL_GetError() + ")";
    return false;
  };
  if (attempt("x11", "DISPLAY") || attempt("wayland", "WAYLAND_DISPLAY")) return Ok();
  return ContentProblem(why);
}

}  // namespace lv
