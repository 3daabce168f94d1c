// SPDX-License-Identifier: MIT
#include "web/web_platform.h"

#include <emscripten.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/report.h"
#include "input/dom_keys.h"
#include "web/web_music.h"

// The page's side of these calls is web/main.js (Module.lvPage).

// clang-format off
EM_JS(void, lv_js_key_table, (const char* table), { Module.lvPage.keyTable(UTF8ToString(table)); });
EM_JS(void, lv_js_caption, (const char* text), { Module.lvPage.caption(UTF8ToString(text)); });
EM_JS(void, lv_js_show, (), { Module.lvPage.show(); });
EM_JS(int, lv_js_messages, (), { return Module.lvPage.messages(); });
EM_JS(int, lv_js_focused, (), { return Module.lvPage.focused() ? 1 : 0; });
// The page gets a view of the program's memory, not a copy: 224 * 224 * 4 = 200704 bytes from
// `rgba`.
EM_JS(void, lv_js_present, (const uint8_t* rgba), { Module.lvPage.present(HEAPU8.subarray(rgba, rgba + 224 * 224 * 4)); });
// The problem dialog: the game waits until it is answered, as it does for
// the desktop's box.
EM_ASYNC_JS(void, lv_js_problem, (const char* caption, const char* line), {
  await Module.lvPage.problem(UTF8ToString(caption), UTF8ToString(line));
});
EM_JS(void, lv_js_destroy, (), { Module.lvPage.destroy(); });
EM_JS(void, lv_js_play_wave, (const char* path), { Module.lvPage.playWave(UTF8ToString(path)); });
// The C++ caller is suspended until the promise settles, while the browser goes on running its own
// events.
EM_ASYNC_JS(void, lv_js_message_box, (const char* caption, const char* text, int warning), {
  await Module.lvPage.messageBox(UTF8ToString(caption), UTF8ToString(text), warning != 0);
});
// Returns a string the caller must release with free, or null when nothing was chosen. The length
// counts UTF-8 bytes plus the terminator, not JavaScript characters.
EM_ASYNC_JS(char*, lv_js_open_file, (const char* title), {
  const chosen = await Module.lvPage.openFile(UTF8ToString(title));
  if (!chosen) return 0;
  const n = lengthBytesUTF8(chosen) + 1;
  const p = _malloc(n);
  stringToUTF8(chosen, p, n);
  return p;
});
// A game dropped on the page while the title did not ask: opened as a
// second launch's game is on the desktop.
EM_JS(char*, lv_js_take_open, (), {
  const p = Module.lvPage.takeOpenRequest();
  if (!p) return 0;
  const n = lengthBytesUTF8(p) + 1;
  const m = _malloc(n);
  stringToUTF8(p, m, n);
  return m;
});
EM_ASYNC_JS(void, lv_js_frame_sleep, (int ms, int fast), { await Module.lvPage.frameSleep(ms, fast != 0); });
EM_ASYNC_JS(void, lv_js_sleep, (int ms), { await new Promise(resolve => setTimeout(resolve, ms)); });
// clang-format on

namespace lv {

namespace {

// The desktop's caption for a problem's box.
constexpr const char* kProblemCaption = "Leapvista: a problem";

// The window as the page shows it. Focus comes from the script while it rules and from the page
// otherwise; message boxes and open requests depend only on whether there is a script, even after
// its last line.
class WebWindow : public Window {
 public:
  explicit WebWindow(std::shared_ptr<WebState> s) : s_(std::move(s)) {}
  void SetCaption(const std::string& utf8) override { lv_js_caption(utf8.c_str()); }
  void SetIcon(const Surface&, const std::vector<uint8_t>&) override {}
  void Show() override { lv_js_show(); }
  bool IsActive() override {
    if (s_->ScriptRules()) return s_->config.script->Focused();
    return lv_js_focused() != 0;
  }
  // The page keeps the keys; its close request is the Exit button.
  bool ProcessMessages() override {
    // The scripted close is read and cleared before the page is asked, so it is reported by one
    // message step only. The page's messages and keys are still taken in that step.
    bool scripted = s_->closePending;
    s_->closePending = false;
    bool close = lv_js_messages() != 0;
    s_->keys->AtMessages(lv_js_focused() != 0);
    return close || scripted;
  }
  void Present(const Surface& client) override {
    std::vector<Color> row(224);
    for (int y = 0; y < 224; ++y) {
      client.ReadRow(0, y, 224, row.data());
      // Each pixel becomes four bytes, lowest colour byte first, with the alpha fixed at 255: the
      // colour 0x030201 is stored as 1, 2, 3, 255.
      uint8_t* out = rgba_.data() + y * 224 * 4;
      for (int x = 0; x < 224; ++x) {
        Color c = row[x];
        out[x * 4] = static_cast<uint8_t>(c);
        out[x * 4 + 1] = static_cast<uint8_t>(c >> 8);
        out[x * 4 + 2] = static_cast<uint8_t>(c >> 16);
        out[x * 4 + 3] = 255;
      }
    }
    lv_js_present(rgba_.data());
  }
  // A scripted run answers its boxes at once, as the headless player does.
  void MessageBox(const std::string& caption, const std::string& text, BoxIcon icon) override {
    if (s_->config.script) {
      ReportVerbatim("message box: " + caption + ": " + text);
      return;
    }
    lv_js_message_box(caption.c_str(), text.c_str(), icon == BoxIcon::Warning ? 1 : 0);
  }
  void ShowProblem(const std::string& line) override {
    if (s_->config.script) {
      ReportVerbatim(std::string("message box: ") + kProblemCaption + ": " + line);
      return;
    }
    lv_js_problem(kProblemCaption, line.c_str());
  }
  std::optional<std::string> TakeOpenRequest() override {
    // A scripted run takes no game from the page, so a drop cannot change what the script plays.
    if (s_->config.script) return std::nullopt;
    char* p = lv_js_take_open();
    if (!p) return std::nullopt;
    std::string path(p);
    // The page's side allocated this with the module's malloc, so it is freed here once the path
    // is copied.
    std::free(p);
    return path;
  }
  void Destroy() override { lv_js_destroy(); }

 private:
  std::shared_ptr<WebState> s_;
  std::vector<uint8_t> rgba_ = std::vector<uint8_t>(224 * 224 * 4);
};

class WebKeyboard : public Keyboard {
 public:
  explicit WebKeyboard(std::shared_ptr<WebState> s) : s_(std::move(s)) {}
  bool KeyDown(int vk) override {
    if (vk < 0 || vk > 255) return false;
    // A script's keys as headless reads them, its taps (+KEY) included.
    if (s_->ScriptRules()) return s_->config.script->Query(vk) != KeyRead::Up;
    // Keys that came while the pass waited count as they do at once on
    // the desktop.
    s_->keys->TakeEvents();
    return s_->keys->KeyDown(vk);
  }
  void Listen(KeyListener* listener) override { s_->keys->Listen(listener); }

 private:
  std::shared_ptr<WebState> s_;
};

class WebDialogs : public Dialogs {
 public:
  explicit WebDialogs(std::shared_ptr<WebState> s) : s_(std::move(s)) {}
  std::string OpenFile(const std::string& title, const std::string&, const std::string&) override {
    if (s_->config.script) {
      // An empty path stands for a cancelled dialog, both here and when the page returns null.
      // Each answer is used once, from the front.
      if (s_->config.openAnswers.empty()) return {};
      std::string a = std::move(s_->config.openAnswers.front());
      s_->config.openAnswers.pop_front();
      return a;
    }
    char* chosen = lv_js_open_file(title.c_str());
    if (!chosen) return {};
    std::string path(chosen);
    std::free(chosen);
    return path;
  }

 private:
  std::shared_ptr<WebState> s_;
};

// In a fast run Sleep returns at once, but FrameSleep still goes to the page with the flag, so the
// page decides how a pass gives way.
class WebClock : public Clock {
 public:
  explicit WebClock(std::shared_ptr<WebState> s) : s_(std::move(s)) {}
  void FrameSleep(int ms) override { lv_js_frame_sleep(ms, s_->config.fast ? 1 : 0); }
  void Sleep(int ms) override {
    if (!s_->config.fast) lv_js_sleep(ms);
  }

 private:
  std::shared_ptr<WebState> s_;
};

class WebAudio : public Audio {
 public:
  void PlayWave(const std::string& path) override { lv_js_play_wave(path.c_str()); }
  int SendMci(const std::string& command, std::string& reply) override { return music_.SendMci(command, reply); }
  void AdvanceClock(int ms) override { music_.AdvanceClock(ms); }

 private:
  WebMusic music_;
};

}  // namespace

// The parts share one WebState, which lives until the last of them and the caller let go of it.
// The config must be in place before the keys are made, as they take the game's callbacks from it.
std::shared_ptr<WebState> InstallWeb(Platform& platform, WebConfig config) {
  auto s = std::make_shared<WebState>();
  s->config = std::move(config);
  // With no script, or one without lines, `scriptEnd` stays -1 and pass 0 already belongs to the
  // page. With a last line at frame 120 the script still rules pass 120 and the page takes over at
  // 121.
  if (s->config.script && !s->config.script->Lines().empty()) s->scriptEnd = s->config.script->Lines().back().frame;
  s->keys = std::make_unique<WebKeys>(s->config.game);
  lv_js_key_table(DomKeyTable().c_str());
  platform.window = std::make_unique<WebWindow>(s);
  platform.keyboard = std::make_unique<WebKeyboard>(s);
  platform.dialogs = std::make_unique<WebDialogs>(s);
  platform.clock = std::make_unique<WebClock>(s);
  return s;
}

// Call this before the pass reads keys or focus, since `frame` decides whether the script or the
// page answers. A close request stays pending, and this goes on returning true, until
// ProcessMessages takes it.
bool WebBeginPass(WebState& state, int64_t frameCount) {
  state.frame = frameCount;
  if (state.config.script && state.config.script->Advance(frameCount)) state.closePending = true;
  return state.closePending;
}

// Making the audio asks the page for its tune rate at once, in WebMusic's constructor, so the
// page's music side must be set up by then if the tune is to sound.
std::unique_ptr<Audio> MakeWebAudio() { return std::make_unique<WebAudio>(); }

}  // namespace lv
