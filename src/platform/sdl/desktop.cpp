#include "platform/sdl/desktop.h"

#include <SDL.h>

#include <array>
#include <cstdio>

#include "platform/headless/headless.h"
#include "platform/precise_sleep.h"
#include "platform/sdl/scancodes.h"

namespace lv {

namespace {

// Latched presses of the "pressed since the last query" half of the
// key-down contract, shared by the window (which sees the events) and the
// keyboard (which answers queries).
struct KeyLatch {
  std::array<bool, 256> pressed{};
  bool focused = false;
};

class SdlWindow : public Window {
 public:
  explicit SdlWindow(std::shared_ptr<KeyLatch> latch) : latch_(std::move(latch)) {}
  ~SdlWindow() override { Destroy(); }

  // The first use of the window creates it, hidden, where it will show.
  bool Ensure() {
    if (window_) return true;
    if (failed_) return false;
    failed_ = true;
    window_ = SDL_CreateWindow("Leapvista", 474, 312, 224, 224, SDL_WINDOW_HIDDEN);
    if (!window_) return false;
    // SDL's software renderer: for a 224 x 224 picture a plain blit into
    // the window is cheaper than a GPU round trip, and it never waits for
    // vsync.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) return false;
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XBGR8888, SDL_TEXTUREACCESS_STREAMING, 224, 224);
    failed_ = texture_ == nullptr;
    return !failed_;
  }

  void SetCaption(const std::string& utf8) override {
    if (Ensure()) SDL_SetWindowTitle(window_, utf8.c_str());
  }

  void SetIcon(const Surface& icon, const std::vector<uint8_t>& opaque) override {
    if (!Ensure()) return;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, icon.Width(), icon.Height(), 32, SDL_PIXELFORMAT_ABGR8888);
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

  bool IsActive() override {
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
  }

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
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            latch_->focused = false;
            latch_->pressed.fill(false);
          }
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) latch_->focused = true;
          if (e.window.event == SDL_WINDOWEVENT_EXPOSED) Redraw();
          break;
        case SDL_KEYDOWN:
          if (!e.key.repeat) {
            int v = VirtualKeyForScancode(e.key.keysym.scancode);
            if (v) latch_->pressed[v] = true;
            // The generic keys take the presses of their left and right forms.
            for (int g : {16, 17, 18})
              for (SDL_Scancode sc : ScancodesForVirtualKey(g))
                if (sc == e.key.keysym.scancode) latch_->pressed[g] = true;
          }
          break;
        default:
          break;
      }
    }
    latch_->focused = IsActive();
    return close;
  }

  void Present(const Surface& client) override {
    if (!texture_) return;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < 224; ++y)
      client.ReadRow(0, y, 224, reinterpret_cast<Color*>(static_cast<uint8_t*>(pixels) + y * pitch));
    SDL_UnlockTexture(texture_);
    Redraw();
  }

  void MessageBox(const std::string& caption, const std::string& text) override {
    Ensure();
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption.c_str(), text.c_str(), window_);
  }

  void Destroy() override {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    failed_ = true;  // a closed window is not made again
  }

 private:
  void Redraw() {
    if (!renderer_ || !texture_) return;
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  std::shared_ptr<KeyLatch> latch_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool failed_ = false;
};

class SdlKeyboard : public Keyboard {
 public:
  explicit SdlKeyboard(std::shared_ptr<KeyLatch> latch) : latch_(std::move(latch)) {}
  bool KeyDown(int vk) override {
    if (vk < 0 || vk > 255) return false;
    bool latched = latch_->pressed[vk];
    latch_->pressed[vk] = false;
    // Keys typed into other programs are none of our business.
    if (!latch_->focused) return false;
    const Uint8* state = SDL_GetKeyboardState(nullptr);
    for (SDL_Scancode sc : ScancodesForVirtualKey(vk))
      if (state[sc]) return true;
    return latched;
  }

 private:
  std::shared_ptr<KeyLatch> latch_;
};

class PreciseClock : public Clock {
 public:
  void FrameSleep(int ms) override { SleepPrecisely(ms); }
  void Sleep(int ms) override { SleepPrecisely(ms); }
};

class CancelDialogs : public Dialogs {
 public:
  std::string OpenFile(const std::string&, const std::string&, const std::string&) override { return {}; }
};

}  // namespace

std::string InstallDesktop(Platform& platform) {
  // The window's picture is blitted by the CPU; without this hint SDL backs
  // the window surface with OpenGL, which under a software GL costs a
  // millisecond a frame.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return SDL_GetError();
  auto latch = std::make_shared<KeyLatch>();
  platform.window = std::make_unique<SdlWindow>(latch);
  platform.keyboard = std::make_unique<SdlKeyboard>(latch);
  platform.clock = std::make_unique<PreciseClock>();
  if (!platform.dialogs) platform.dialogs = std::make_unique<CancelDialogs>();
  if (!platform.audio) platform.audio = std::make_unique<NullAudio>();
  return {};
}

}  // namespace lv
