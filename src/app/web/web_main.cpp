// SPDX-License-Identifier: MIT
// The browser's entry: the page calls main with a command line built from
// its address (see docs/web.md), after the store and the input script are
// in the virtual file system.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/options.h"
#include "base/files.h"
#include "base/random.h"
#include "base/report.h"
#include "input/input_script.h"
#include "media/music/silent_audio.h"
#include "record/recorder.h"
#include "web/web_platform.h"
#include "web/web_text.h"
#include "loop/main_loop.h"
#include "shell/settings.h"

// clang-format off
EM_JS(int, lv_js_fast, (), { return Module.lvPage.options.fast ? 1 : 0; });
EM_JS(void, lv_js_pass, (int frame, int scene, int loaded, int done, int x, int y), {
  Module.lvPage.pass(frame, scene, loaded != 0, done != 0, x, y);
});
// A recording's text as the recorder writes it, for the page to keep.
EM_JS(void, lv_js_record, (const char* text), { Module.lvPage.record(UTF8ToString(text)); });
// A watched recording (watch=) plays its keys at the page's pace, heard.
EM_JS(int, lv_js_watching, (), { return Module.lvPage.options.watch ? 1 : 0; });
// The SHA-256 of a game file the page read before the start (hex), or
// none: the browser's digest is asynchronous, the program's passes not.
EM_JS(char*, lv_js_game_digest, (const char* path), {
  const d = Module.lvPage.gameDigest(UTF8ToString(path));
  if (!d) return 0;
  const n = lengthBytesUTF8(d) + 1;
  const p = _malloc(n);
  stringToUTF8(d, p, n);
  return p;
});
EM_JS(void, lv_js_finished, (int status), { Module.lvPage.finished(status); });
// The game that is on (empty for none), so the address can name it.
EM_JS(void, lv_js_game_on, (const char* path), { Module.lvPage.gameOn(UTF8ToString(path)); });
// The settings file's path and text as the record holds them now: the page
// writes the file itself when it is hidden or closed, without calling in
// here while the program waits (the waiting program's stack is not to be
// disturbed).
EM_JS(void, lv_js_settings, (const char* path, const char* text), {
  Module.lvPage.settings(UTF8ToString(path), UTF8ToString(text));
});
// clang-format on

namespace lv {

namespace {

// The script moves with the passes; the listed views are kept as the
// headless --shots keeps them; the page learns of each pass's end.
class WebObserver : public PassObserver {
 public:
  std::shared_ptr<WebState> web;
  std::string shotsDir;
  FrameRanges shotFrames;
  int64_t doneAt = -1;  // the FrameCount after which the run is through
  std::string settings_;
  std::optional<std::string> gameOn_;

  Recorder* recorder = nullptr;
  bool recording_ = false;

  void BeginPass(Game& game) override {
    if (recorder) {
      // The game open at the first pass is the one a replay must open.
      if (!recording_ && game.state.GameLoaded != 0) {
        if (char* d = lv_js_game_digest(game.state.GameFile.c_str())) {
          recorder->SetGame(d, game.state.GameTitle);
          std::free(d);
        }
      }
      recording_ = true;
      recorder->BeginPass(game.state.FrameCount);
    }
    WebBeginPass(*web, game.state.FrameCount);
  }
  void EndPass(Game& game, int, const std::optional<std::string>&) override {
    if (recorder) recorder->EndPass();
    int64_t f = game.state.FrameCount;
    if (!shotsDir.empty() && shotFrames.Contains(f)) {
      // The view as 224 x 224 RGB bytes, row by row.
      std::string rgb(224 * 224 * 3, '\0');
      std::vector<Color> row(224);
      for (int y = 0; y < 224; ++y) {
        game.form.Client.ReadRow(0, y, 224, row.data());
        for (int x = 0; x < 224; ++x)
          for (int c = 0; c < 3; ++c) rgb[(y * 224 + x) * 3 + c] = static_cast<char>(row[x] >> (8 * c));
      }
      char name[32];
      std::snprintf(name, sizeof name, "/%06d.rgb", static_cast<int>(f));
      if (const Status written = WriteFileAtomic(shotsDir + name, rgb); !written) ReportLine(written.problem().Line());
    }
    const GameState& st = game.state;
    std::string on = st.GameLoaded != 0 ? st.GameFile : std::string();
    if (on != gameOn_) {
      gameOn_ = on;
      lv_js_game_on(on.c_str());
    }
    std::string text = SettingsText(st);
    if (text != settings_) {
      settings_ = text;
      lv_js_settings(SettingsPath(game.env.home).string().c_str(), text.c_str());
    }
    lv_js_pass(static_cast<int>(f), game.state.Scene, game.state.GameLoaded != 0 ? 1 : 0, doneAt >= 0 && f >= doneAt ? 1 : 0,
               game.state.PlayerX, game.state.PlayerY);
  }
};

int RunWeb(const std::vector<std::string>& args) {
  CommandLineOptions o;
  try {
    o = ParseCommandLine(args);
  } catch (const UsageError& e) {
    ReportLine(e.what());
    return 2;
  }
  Platform platform;
  WebObserver observer;
  Game game(platform);
  game.env.home = o.home.value_or("/home/web");
  game.env.verbose = o.verbose;
  if (o.codepage) game.env.codepage = *o.codepage;

  WebConfig config;
  config.fast = lv_js_fast() != 0;
  config.openAnswers.assign(o.answerOpen.begin(), o.answerOpen.end());
  if (o.input) {
    try {
      config.script = std::make_shared<InputScript>(InputScript::Load(*o.input));
    } catch (const UsageError& e) {
      ReportVerbatim(e.what());
      return 2;
    }
    // A scripted run hears the headless music device: its clock is the
    // passes, so the tune's position replies match the headless run's. A
    // watched recording is heard, as it was played.
    if (lv_js_watching() != 0)
      platform.audio = MakeWebAudio();
    else
      platform.audio = std::make_unique<SilentAudio>();
  } else {
    platform.audio = MakeWebAudio();
  }
  config.game.keys = [&st = game.state] {
    return GameKeySet{st.KeyJump, st.KeySpare, st.KeyLeft, st.KeyRight, st.KeyDown, st.KeyUp, st.KeyPause, st.KeySave};
  };
  // The keys panel writes as --configure does: the game's own writer.
  config.game.save = [&game](const GameKeySet& keys) -> Status {
    for (int i = 0; i < kGameKeys; ++i) game.state.*kSettingFields[i + 2].member = static_cast<int16_t>(keys[static_cast<size_t>(i)]);
    auto path = SettingsPath(game.env.home);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    return WriteFileAtomic(path, SettingsText(game.state));
  };
  observer.web = InstallWeb(platform, config);
  platform.text = MakeWebText();

  // The seed is fixed here so that the recording can name it. Every
  // session the page's own keys play is recorded, as --record writes it:
  // the page's Record control downloads it.
  const uint32_t seed = RunSeed(o.seed);
  std::unique_ptr<Recorder> recorder;
  if (!o.input) {
    RecordingHeader header;
    header.seed = seed;
    header.settings = SettingsFirstLine(game.env.home);
    recorder = std::make_unique<Recorder>([](const std::string& text) { lv_js_record(text.c_str()); }, header);
    recorder->Attach(platform);
    observer.recorder = recorder.get();
  }

  if (o.shots && o.shotFrames) {
    std::error_code ec;
    std::filesystem::create_directories(*o.shots, ec);
    observer.shotsDir = *o.shots;
    observer.shotFrames = *o.shotFrames;
  }
  int64_t last = observer.web->scriptEnd;
  if (o.shotFrames)
    for (const auto& range : o.shotFrames->Ranges()) last = std::max(last, range.second);
  observer.doneAt = last;

  MainOptions mo;
  mo.commandLine = o.commandLine;
  mo.seed = seed;
  mo.frames = o.frames;
  mo.observer = &observer;
  int status = Main(game, mo);
  if (recorder) recorder->Finish();
  return status;
}

}  // namespace

}  // namespace lv

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int status = lv::RunWeb(args);
  lv_js_finished(status);
  return status;
}
