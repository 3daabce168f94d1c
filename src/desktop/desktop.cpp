// SPDX-License-Identifier: MIT
#include "desktop/desktop.h"





#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/failure.h"
#include "base/files.h"
#include "base/report.h"
#include "desktop/file_dialog.h"
#include "desktop/box.h"
#include "desktop/input.h"
#include "desktop/instance_socket.h"
#include "desktop/scancodes.h"
#include "media/png_writer/png.h"
#include "platform/null_platform.h"
#include "platform/precise_sleep.h"

namespace lv {

namespace {

constexpr int kView = 224;
// Room for the window manager's frame around the client area: its size is
// known only once the window is mapped, and the window is placed before.
constexpr int kFrameWidth = 16, kFrameHeight = 48;

class SdlWindow : public Window {
 public:
  explicit SdlWindow(std::shared_ptr<KeyLatch> latch) : latch_(std::move(latch)) {
    if (!latch_->options.stateFile.empty()) remembered_ = ReadWindowState(latch_->options.stateFile);
  }
  ~SdlWindow() override { Destroy(); }

  // The first use of the window creates it, hidden, where it will show.
  bool Ensure() {
    if (window_) return true;
    if (failed_) return false;
    failed_ = true;
    SDL_Rect place = Placement();
    windowScale_ = place.w / kView;
    window_ = SDL_CreateWindow("Leapvista", place.x, place.y, place.w, place.h,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) return false;
    SDL_SetWindowMinimumSize(window_, kView, kView);
    // SDL's software renderer: for a 224 x 224 picture a plain blit into
    // the window is cheaper than a GPU round trip, and it never waits for
    // vsync.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest neighbour
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) return false;
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XBGR8888, SDL_TEXTUREACCESS_STREAMING, 224, 224);
    failed_ = texture_ == nullptr;
    if (!failed_ && (latch_->options.fullscreen || remembered_.fullscreen)) SetFullscreen(true);
    return !failed_;
  }

  void SetCaption(const std::string& utf8) override {
    caption_ = utf8;
    if (Ensure() && !noticeUntil_) SDL_SetWindowTitle(window_, utf8.c_str());
  }

  void SetIcon(const Surface& icon, const std::vector<uint8_t>& opaque) override {
    if (!Ensure()) return;
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormat(0, icon.Width(), icon.Height(), 32, SDL_PIXELFORMAT_ABGR8888);
    if (!s) return;
    for (int y = 0; y < icon.Height(); ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
      for (int x = 0; x < icon.Width(); ++x) {
        size_t i = static_cast<size_t>(y) * icon.Width() + x;
        uint32_t alpha = i < opaque.size() && opaque[i] ? 0xFF000000u : 0;
        row[x] = (icon.Get(x, y) & 0xFFFFFFu) | alpha;
      }
    }
    SDL_SetWindowIcon(window_, s);
    SDL_FreeSurface(s);
  }

  void Show() override {
    if (Ensure()) SDL_ShowWindow(window_);
  }

  bool IsActive() override { return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0; }

  bool ProcessMessages() override {
    bool close = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT:
          close = true;
          break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) close = true;
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) latch_->model.Drop();
          if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            Redraw();
          break;
        case SDL_KEYDOWN:
          if (!e.key.repeat) KeyPressed(e.key.keysym);
          break;
        case SDL_CONTROLLERDEVICEADDED:
          if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) latch_->pads.push_back(c);
          break;
        case SDL_CONTROLLERDEVICEREMOVED:
          for (auto it = latch_->pads.begin(); it != latch_->pads.end(); ++it)
            if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == e.cdevice.which) {
              SDL_GameControllerClose(*it);
              latch_->pads.erase(it);
              break;
            }
          FeedPadEvent(latch_->model, e);
          break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION:
          FeedPadEvent(latch_->model, e);
          break;
        default:
          break;
      }
    }
    FeedHeldKeys(latch_->model);
    latch_->model.SetFocused(IsActive());
    latch_->model.EndMessages();
    EndNotice();
    ServeLaunches();
    return close;
  }

  std::optional<std::string> TakeOpenRequest() override {
    auto r = std::move(openRequest_);
    openRequest_.reset();
    return r;
  }

  void ShowProblem(const std::string& line) override {
    Ensure();
    ShowBox(SDL_MESSAGEBOX_ERROR, kProblemCaption, line, window_);
  }

  void Present(const Surface& client) override {
    if (!texture_) return;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < 224; ++y)
      client.ReadRow(0, y, 224, reinterpret_cast<Color*>(static_cast<uint8_t*>(pixels) + y * pitch));
    SDL_UnlockTexture(texture_);
    last_ = client;
    Redraw();
  }

  void MessageBox(const std::string& caption, const std::string& text, BoxIcon icon) override {
    Ensure();
    Uint32 flags = icon == BoxIcon::Warning ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
    // A text too long for the box is cut there and told whole on stderr.
    if (BoxText(text) != text) ReportLine(caption + ": " + text);
    ShowBox(flags, caption, text, window_);
  }

  void Destroy() override {
    if (window_) RememberWindow();
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    failed_ = true;  // a closed window is not made again
  }

 private:
  static constexpr const char* kProblemCaption = "Leapvista: a problem";

  // The usable area of the display that holds the pointer.
  static SDL_Rect UsableArea() {
    int mx = 0, my = 0;
    SDL_GetGlobalMouseState(&mx, &my);
    int display = 0;
    SDL_Point pointer{mx, my};
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
      SDL_Rect b;
      if (SDL_GetDisplayBounds(i, &b) == 0 && SDL_PointInRect(&pointer, &b)) display = i;
    }
    SDL_Rect area{0, 0, 1024, 768};
    if (SDL_GetDisplayUsableBounds(display, &area) != 0) SDL_GetDisplayBounds(display, &area);
    return area;
  }

  // Where the window opens and how large: the original window at its
  // original place for scale 1; else centred, at a scale that fits.
  SDL_Rect Placement() const {
    int asked = latch_->options.scale;
    if (asked == 1) return SDL_Rect{474, 312, kView, kView};
    SDL_Rect area = UsableArea();
    int fits = std::max(1, std::min((area.w - kFrameWidth) / kView, (area.h - kFrameHeight) / kView));
    int scale = 1;
    if (asked > 1) {
      scale = std::min(asked, fits);
      if (scale < asked)
        ReportLine("--scale " + std::to_string(asked) + " does not fit the screen (" + std::to_string(area.w) +
                   " x " + std::to_string(area.h) + " usable): using " + std::to_string(scale));
    } else if (remembered_.scale >= 1 && remembered_.scale <= fits) {
      scale = remembered_.scale;
    } else {
      scale = std::max(
          1, std::min((area.w * 3 / 4 - kFrameWidth) / kView, (area.h * 3 / 4 - kFrameHeight) / kView));
    }
    int side = kView * scale;
    return SDL_Rect{area.x + (area.w - side) / 2, area.y + (area.h - side) / 2, side, side};
  }

  // Second launches: each asks for the window, and perhaps opens a game,
  // which waits for the next title pass (TakeOpenRequest).
  void ServeLaunches() {
    if (!latch_->options.instance) return;
    latch_->options.instance->Serve([this](const InstanceRequest& r) -> std::string {
      if (r.open && !latch_->options.refuseGames.empty()) return latch_->options.refuseGames;
      // A launch checks its game before it hands it over; this check is
      // for the file changed since, or a launch that did not check.
      if (r.open)
        if (std::string why = WhyNoGameFile(r.path); !why.empty()) {
          ReportLine("a game handed over by another launch is not opened: " + r.path + ": " + why);
          return why;
        }
      if (r.open) openRequest_ = r.path;
      Raise();
      return {};
    });
  }
  void Raise() {
    if (!window_) return;
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window_);
    SDL_RaiseWindow(window_);
  }

  void RememberWindow() {
    const std::string& path = latch_->options.stateFile;
    if (path.empty()) return;
    WindowState now{windowScale_, fullscreen_};
    std::string text = WindowStateText(now);
    if (remembered_.scale == now.scale && remembered_.fullscreen == now.fullscreen) return;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (const Status written = WriteFileAtomic(path, text); !written)
      ReportLine("the window's size is not remembered: " + written.problem().Line());
    else
      remembered_ = now;
  }

  void KeyPressed(const SDL_Keysym& key) {
    FeedKeyPress(latch_->model, key.scancode);
    const KeyModel& keys = latch_->model;
    bool alt = (key.mod & KMOD_ALT) != 0;
    if (key.scancode == SDL_SCANCODE_F11 && keys.FullscreenKeyActs()) ToggleFullscreen();
    if ((key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER) && alt && keys.AltEnterActs())
      ToggleFullscreen();
    if (key.scancode == SDL_SCANCODE_F12 && keys.ScreenshotKeyActs()) Screenshot();
  }

  void SetFullscreen(bool on) {
    fullscreen_ = on;
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!on) SDL_SetWindowSize(window_, kView * windowScale_, kView * windowScale_);
    Redraw();
  }
  void ToggleFullscreen() {
    if (window_) SetFullscreen(!fullscreen_);
  }

  // The whole scale and the place of the view in the window: letterboxed
  // at the largest whole scale that fits, black around it.
  SDL_Rect ViewRect() const {
    int w = 224, h = 224;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    int k = std::max(1, std::min(w, h) / 224);
    return SDL_Rect{(w - 224 * k) / 2, (h - 224 * k) / 2, 224 * k, 224 * k};
  }

  void Screenshot() {
    const std::string& dir = latch_->options.screenshotDir;
    if (dir.empty() || !renderer_) return;
    SDL_Rect r = ViewRect();
    int k = r.w / 224;
    Surface shot(224 * k, 224 * k);
    for (int y = 0; y < 224 * k; ++y)
      for (int x = 0; x < 224 * k; ++x) shot.Set(x, y, last_.Get(x / k, y / k));
    std::string path = NextScreenshotPath(dir);
    const int why = errno;  // the failed open's
    FileProblem unnamed = ContentProblem(std::strerror(why));
    unnamed.error = why;
    const Status written = path.empty() ? Status(unnamed) : WritePng(path, shot);
    std::string line = "cannot write a screenshot in " + dir + ": " + written.ErrorText();
    if (latch_->options.onScreenshot)
      latch_->options.onScreenshot(dir, written, line);
    else if (!written)
      ReportLine(line);
    if (written) {
      // Said for two seconds in the caption, where the player looks.
      ReportLine("screenshot " + path);
      std::string name = path.substr(path.find_last_of('/') + 1);
      SDL_SetWindowTitle(window_, (caption_ + " - " + name).c_str());
      noticeUntil_ = SDL_GetTicks() + 2000;
    }
  }
  // The game's caption comes back once the screenshot's notice is over.
  void EndNotice() {
    if (noticeUntil_ && SDL_TICKS_PASSED(SDL_GetTicks(), noticeUntil_)) {
      noticeUntil_ = 0;
      if (window_) SDL_SetWindowTitle(window_, caption_.c_str());
    }
  }

  void Redraw() {
    if (!renderer_ || !texture_) return;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_Rect r = ViewRect();
    SDL_RenderCopy(renderer_, texture_, nullptr, &r);
    SDL_RenderPresent(renderer_);
    // The whole scale a window of this size draws at, in the window's own
    // units (a high-DPI display has more pixels to the unit).
    if (!fullscreen_) {
      int w = 0, h = 0;
      SDL_GetWindowSize(window_, &w, &h);
      windowScale_ = std::max(1, std::min(w, h) / kView);
    }
  }

  std::shared_ptr<KeyLatch> latch_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool failed_ = false;
  bool fullscreen_ = false;
  int windowScale_ = 1;
  WindowState remembered_;
  std::optional<std::string> openRequest_;
  Surface last_{224, 224};
  std::string caption_ = "Leapvista";
  Uint32 noticeUntil_ = 0;  // the caption names the last screenshot until then
};

class PreciseClock : public Clock {
 public:
  void FrameSleep(int ms) override { SleepPrecisely(ms); }
  void Sleep(int ms) override { SleepPrecisely(ms); }
};

}  // namespace

Status InstallDesktop(Platform& platform, const DesktopOptions& options) {
  if (Status display = OpenDisplay(); !display) return display;
  // Pads are a bonus: without the subsystem the keyboard still works.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  if (!options.padMappings.empty())
    SDL_GameControllerAddMappingsFromRW(
        SDL_RWFromConstMem(options.padMappings.data(), static_cast<int>(options.padMappings.size())), 1);
  auto latch = std::make_shared<KeyLatch>();
  latch->options = options;
  platform.window = std::make_unique<SdlWindow>(latch);
  platform.keyboard = MakeSdlKeyboard(latch);
  platform.clock = std::make_unique<PreciseClock>();
  if (!platform.dialogs)
    platform.dialogs =
        MakeDesktopDialogs([p = &platform](const std::string& line) { p->ReportProblem(line); });
  if (!platform.audio) platform.audio = std::make_unique<NullAudio>();
  return Ok();
}

}  // namespace lv
