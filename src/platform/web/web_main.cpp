// The browser's entry: the page calls main with a command line built from
// its address (see docs/web.md), after the store and the input script are
// in the virtual file system.
#include <emscripten.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/trace.h"
#include "base/files.h"
#include "platform/headless/input_script.h"
#include "platform/headless/silent_audio.h"
#include "platform/web/web_platform.h"
#include "platform/web/web_text.h"
#include "shell/main_loop.h"
#include "shell/settings.h"

// clang-format off
EM_JS(int, lv_js_fast, (), { return Module.lvPage.options.fast ? 1 : 0; });
EM_JS(void, lv_js_pass, (int frame, int done), { Module.lvPage.pass(frame, done != 0); });
EM_JS(void, lv_js_finished, (int status), { Module.lvPage.finished(status); });
// clang-format on

namespace lv {

namespace {

// The script moves with the passes; the page learns of each pass's end.
class WebObserver : public SessionObserver {
 public:
  std::shared_ptr<WebState> web;
  int64_t doneAt = -1;  // the FrameCount after which the run is through

  void BeginPass(Game& game) override {
    WebBeginPass(*web, game.state.FrameCount);
    SessionObserver::BeginPass(game);
  }
  void EndPass(Game& game, int call, const std::optional<std::string>& failure) override {
    SessionObserver::EndPass(game, call, failure);
    if (trace) std::fflush(trace);
    int64_t f = game.state.FrameCount;
    lv_js_pass(static_cast<int>(f), doneAt >= 0 && f >= doneAt ? 1 : 0);
  }
};

Game* g_game = nullptr;  // for the page's settings write at pagehide

int RunWeb(const std::vector<std::string>& args) {
  CommandLineOptions o;
  try {
    o = ParseCommandLine(args);
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "leapvista: %s\n", e.what());
    return 2;
  }
  Platform platform;
  platform.logEnabled = o.trace.has_value();
  WebObserver observer;
  Game game(platform);
  game.env.home = o.home.value_or("/home/web");
  game.env.verbose = o.verbose;
  if (o.codepage) game.env.codepage = *o.codepage;

  WebConfig config;
  config.fast = lv_js_fast() != 0;
  if (o.input) {
    try {
      config.script = std::make_shared<InputScript>(InputScript::Load(*o.input));
    } catch (const std::invalid_argument& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 2;
    }
    // A scripted run hears the headless music device: its clock is the
    // passes, so the tune's position replies match the headless run's.
    platform.audio = std::make_unique<SilentAudio>();
  } else {
    platform.audio = MakeWebAudio();
  }
  observer.web = InstallWeb(platform, config);
  platform.text = MakeWebText();

  FILE* trace = nullptr;
  if (o.trace) {
    trace = std::fopen(o.trace->c_str(), "w");
    if (!trace) std::fprintf(stderr, "leapvista: cannot write the trace %s\n", o.trace->c_str());
  }
  observer.trace = trace;
  if (o.shots) {
    std::error_code ec;
    std::filesystem::create_directories(*o.shots, ec);
    observer.shotsDir = *o.shots;
    observer.shotFrames = o.shotFrames;
  }
  int64_t last = observer.web->scriptEnd;
  if (o.shotFrames && !o.shotFrames->empty()) last = std::max(last, *o.shotFrames->rbegin());
  observer.doneAt = last;

  MainOptions mo;
  mo.commandLine = o.commandLine;
  mo.seed = o.seed;
  mo.frames = o.frames;
  mo.observer = &observer;
  // The page's Web Lock keeps a second tab out.
  mo.singleInstance = false;
  g_game = &game;
  int status = Main(game, mo);
  g_game = nullptr;
  if (trace) std::fclose(trace);
  return status;
}

}  // namespace

}  // namespace lv

extern "C" {

// The page is being hidden or closed: the settings are written as at the
// desktop's close request (the page then stores them).
EMSCRIPTEN_KEEPALIVE void lv_web_write_settings() {
  if (!lv::g_game) return;
  try {
    lv::Game& game = *lv::g_game;
    auto path = lv::SettingsPath(game.env.home);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::string err = lv::WriteFileAtomic(path, lv::SettingsText(game.state));
    if (!err.empty()) std::fprintf(stderr, "leapvista: settings not written: %s\n", err.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "leapvista: settings not written: %s\n", e.what());
  }
}

}

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int status = lv::RunWeb(args);
  lv_js_finished(status);
  return status;
}
