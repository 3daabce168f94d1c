#include <SDL.h>

#include <cstdlib>
#include <string>

#include "desktop/desktop.h"

namespace lv {

void ShowDesktopNotice(const std::string& caption, const std::string& line) {
  // SDL draws its own box only for a parent window (without one Debian's
  // SDL hands the box to zenity): a hidden one stands in.
  SDL_Window* parent =
      SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1, 1, SDL_WINDOW_HIDDEN);
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption.c_str(), line.c_str(), parent);
  if (parent) SDL_DestroyWindow(parent);
}

std::string OpenDisplay() {
  // The window's picture is blitted by the CPU; without this hint SDL backs
  // the window surface with OpenGL, which under a software GL costs a
  // millisecond a frame.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_WasInit(SDL_INIT_VIDEO)) return {};
  const char* forced = std::getenv("SDL_VIDEODRIVER");
  if (forced && *forced) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return {};
    return std::string(forced) + ": " + SDL_GetError();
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
  if (attempt("x11", "DISPLAY") || attempt("wayland", "WAYLAND_DISPLAY")) return {};
  return why;
}

}  // namespace lv
