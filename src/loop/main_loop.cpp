// SPDX-License-Identifier: MIT
#include "loop/main_loop.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "base/files.h"
#include "base/report.h"
#include "content/load_game.h"
#include "scenes/scenes.h"
#include "services/sound.h"
#include "shell/form.h"
#include "shell/settings.h"

namespace lv {

namespace {

constexpr const char* kAppTitle = "Leapvista";
constexpr const char* kDevelopText = "開発者向けモードで起動しています。";

// Runs one step under the failure model: a Failure ends the step, the caller
// goes on. Returns the failure's text, if any.
template <typename F>
std::optional<std::string> Step(Game& game, const char* where, F&& f) {
  try {
    f();
    return std::nullopt;
  } catch (const Failure& e) {
    ReportFailure(game, where, e.what());
    return std::string(where) + ": " + e.what();
  }
}

void WriteSettings(Game& game) {
  if (game.keepSettingsFile) return;  // said when it was read
  auto path = SettingsPath(game.env.home);
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  const Status written = WriteFileAtomic(path, SettingsText(game.state));
  game.writeProblems.Note(game.platform, path.string(), written, "the settings cannot be written");
  if (!written) Fail("settings not written: " + written.problem().Line());
}

}  // namespace

bool RunPass(Game& game, const MainOptions& options, LoopState& loop) {
  GameState& s = game.state;
  Platform& p = game.platform;
  p.log.Clear();
  if (options.observer) options.observer->BeginPass(game);
  bool closeRequest = false;
  Step(game, "Main: messages", [&] { closeRequest = p.window->ProcessMessages(); });
  if (options.frames && loop.passes >= *options.frames) closeRequest = true;
  if (closeRequest) {
    int16_t cancel = 0;
    Unload(game, cancel);
    if (!cancel) {
      p.window->Destroy();
      loop.windowClosed = true;
    }
  }
  if (s.Scene == SceneQuit) return false;
  // Loading a game leaves the scene as it is: the entry found now is the
  // one called.
  const SceneEntry* scene = FindScene(s.Scene);
  std::optional<std::string> failure;
  // A game passed by a second launch opens at the start of a title pass,
  // as one chosen through Open would: a failed load ends that pass's work.
  std::optional<std::string> request;
  if (s.Scene == SceneTitle) request = p.window->TakeOpenRequest();
  if (request) failure = Step(game, "LoadGame", [&] { LoadGame(game, *request); });
  if (!failure && scene) failure = Step(game, "scene", [&] { scene->procedure(game); });
  if (options.observer) options.observer->EndPass(game, scene ? scene->code : 0, failure);
  Step(game, "Main: frame count", [&] { s.FrameCount = Add32(s.FrameCount, 1); });
  p.clock->FrameSleep(25);
  p.audio->AdvanceClock(25);
  ++loop.passes;
  return true;
}

void SetStartupValues(Game& game) {
  GameState& s = game.state;
  s.Scene = SceneTitle;
  for (int i = 0; i < 7; ++i) s.Colors[i] = kDefaultColors[i];
}

void Unload(Game& game, int16_t& cancel) {
  Step(game, "Unload: settings file", [&] { WriteSettings(game); });
  Step(game, "Unload: CloseMusic", [&] { CloseMusic(game); });
  if (game.state.Scene != SceneQuit) {
    game.state.Scene = SceneQuit;
    cancel = 1;
  }
}

int Main(Game& game, const MainOptions& options) {
  GameState& s = game.state;
  Platform& p = game.platform;

  // 1. One instance at a time: the caller takes the lock before anything
  // else (app/instance_lock.h); the page has its own.

  // 2. The random generator.
  game.rng.Seed(RunSeed(options.seed));

  Step(game, "Main: start-up values", [&] { SetStartupValues(game); });  // 3, 4
  Step(game, "Main: fill colour", [&] {                                  // 5
    CreateForm(game);
    game.form.Picture1->fillColor = static_cast<Color>(s.Colors[6]);
  });
  Step(game, "Main: icon", [&] { p.window->SetIcon(game.form.Picture5, game.form.IconOpaque); });  // 6
  Step(game, "Main: key gate", [&] { s.KeyGate.Fill(10); });                                       // 7
  Step(game, "Main: settings defaults", [&] {                                                       // 8
    s.FrameCount = 0;
    s.GameLoaded = 0;
    SetDefaultSettings(s);
  });

  // 9 to 13. The settings file, then the command line.
  bool opened = false;
  Step(game, "Main: settings file", [&] { opened = LoadSettings(game); });
  if (opened) {
    const std::string& cmd = options.commandLine;
    if (cmd == "/develop") {
      Step(game, "Main: message box", [&] { p.MessageBox(kAppTitle, kDevelopText); });
    } else if (!cmd.empty()) {
      Step(game, "Main: show", [&] { p.window->Show(); });
      // LoadGame itself tells the user on stderr why a game did not load.
      Step(game, "LoadGame", [&] { LoadGame(game, cmd); });
      s.Scene = SceneTitle;
      s.FrameCount = 100;
    }
  }
  Step(game, "Main: show", [&] { p.window->Show(); });  // 14

  // 15. The frame loop.
  LoopState loop;
  while (RunPass(game, options, loop)) {
  }

  // The loop's own close runs the handler once more; Scene is Quit, so the
  // close proceeds.
  if (!loop.windowClosed) {
    int16_t cancel = 0;
    Unload(game, cancel);
    p.window->Destroy();
  }
  return 0;
}

}  // namespace lv
