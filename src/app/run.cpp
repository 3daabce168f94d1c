// SPDX-License-Identifier: MIT
#include "app/run.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "app/check.h"
#include "base/report.h"
#include "app/configure.h"
#include "app/folder.h"
#include "app/options.h"
#include "headless/replay.h"
#include "app/run_steps.h"
#include "app/trace.h"
#include "base/report.h"
#include "desktop/desktop.h"
#include "desktop/soundfonts.h"
#include "headless/headless.h"
#include "media/music/silent_audio.h"
#include "media/text/freetype/text_freetype.h"
#include "loop/main_loop.h"
#include "platform/null_platform.h"
#include "services/draw.h"

#ifndef LEAPVISTA_VERSION
#define LEAPVISTA_VERSION "0"
#endif

namespace lv {

namespace {

// --help, --version and --check answer and end before any back end.
std::optional<int> AnswerWithoutPlaying(const CommandLineOptions& o) {
  if (o.help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  if (o.version) {
    // On stdout, as --help: the GNU form, the version line first.
    std::printf("leapvista %s\nplays games made for Leapvista %s\n%s", LEAPVISTA_VERSION, kGamesVersion,
                VersionNotice());
    return 0;
  }
  if (o.check) {
    // The tune's soundfont is the desktop's choice; said where the check's
    // own lines do not go.
    if (o.verbose) ReportLine(SoundfontLine(ChooseSoundfont(o.soundfont)));
    return CheckGames(o.words, o.codepage.value_or(Environment().codepage), stdout);
  }

  return std::nullopt;
}

// The back end the options ask for: headless, or the desktop's window
// (watching a recording when a script is given). Zero, or the exit status.
int InstallBackEnd(const CommandLineOptions& o, Game& game, Instance& instance, SessionObserver& observer,
                   const std::string& executablePath) {
  Platform& platform = game.platform;
  InputScript script;
  if (o.input) {
    try {
      script = InputScript::Load(*o.input);
    } catch (const ScriptUnreadable& e) {
      ReportLine(e.what());
      return 2;
    } catch (const UsageError& e) {
      ReportVerbatim(e.what());
      return 2;
    }
  }
  if (o.headless) {
    HeadlessConfig config;
    config.script = std::move(script);
    config.openAnswers.assign(o.answerOpen.begin(), o.answerOpen.end());
    config.realtime = o.realtime;
    platform.audio = std::make_unique<SilentAudio>();
    observer.headless = InstallHeadless(platform, std::move(config));
    AnswerLaunchesHeadless(platform, instance.server);
  } else {
    if (int status = InstallDesktopBackEnd(o, game, instance.server, executablePath)) return status;
    if (o.input) {
      // A recording watched in the window: its keys, at the normal pace.
      auto replay = std::make_shared<HeadlessState>();
      replay->script = std::move(script);
      AttachReplay(platform, replay);
      observer.headless = replay;
    }
  }
  if (!platform.text) {
    Result<FreeTypeText::Found> font = FreeTypeText::FromFontconfig();
    if (font) {
      if (font.value().warning) ReportLine(*font.value().warning);
      platform.text = std::move(font.value().text);
    } else {
      ReportLine(font.problem().Line());
      platform.text = std::make_unique<NullText>();
    }
  }

  return 0;
}

// The play itself, with the run's files around it.
int Play(const CommandLineOptions& o, Game& game, SessionObserver& observer) {
  // The seed is fixed here so that a recording can name it.
  uint32_t seed = RunSeed(o.seed);
  RunOutputs outputs;
  if (int status = OpenRunOutputs(o, game.platform, observer, seed, game.env.home, outputs)) return status;

  if (o.shots) {
    std::error_code ec;
    std::filesystem::create_directories(*o.shots, ec);
    observer.shotsDir = *o.shots;
    observer.shotFrames = o.shotFrames;
  }

  MainOptions mo;
  mo.commandLine = o.commandLine;
  mo.seed = seed;
  mo.frames = o.frames;
  mo.observer = &observer;
  int status;
  try {
    status = Main(game, mo);
  } catch (const UsageError& e) {  // --full-view and a level too large for it
    ReportLine(e.what());
    status = 2;
  }
  CloseRunOutputs(o, outputs, status);
  return status;
}

}  // namespace

int RunApp(const std::vector<std::string>& args, const std::string& executablePath) {
  CommandLineOptions o;
  try {
    o = ParseCommandLine(args);
  } catch (const UsageError& e) {
    ReportLine(e.what());
    ReportText(UsageText());
    return 2;
  }
  // Before any back end: a check opens no window and plays nothing.
  if (auto ended = AnswerWithoutPlaying(o)) return *ended;

  Platform platform;
  platform.logEnabled = o.trace.has_value();
  SessionObserver observer;

  Game game(platform);
  Result<std::filesystem::path> home = FindProgramFolder(o.home, executablePath);
  if (!home) {
    ReportLine(home.problem().Line());
    return 1;
  }
  game.env.home = std::move(home.value());
  game.env.verbose = o.verbose;
  game.env.headless = o.headless;
  if (o.codepage) game.env.codepage = *o.codepage;
  game.form.fullSizeLevel = o.fullView;

  // One instance per program folder, taken before any file is opened: a
  // refused launch leaves its trace, recording and shots folder untouched,
  // and opens no display unless it must show a box.
  Instance instance;
  if (auto ended = TakeInstanceLock(o, game.env.home, instance)) return *ended;

  // Without a display the player says so and ends, having written nothing
  // (the lock file aside).
  if (!o.headless) {
    if (const Status display = OpenDisplay(); !display) {
      ReportLine("cannot open a window: " + display.problem().Line() +
                 " (use --headless for a run without one)");
      return 1;
    }
  }

  if (o.configure) return RunConfigure(game.env.home, instance.server.get());

  if (int status = InstallBackEnd(o, game, instance, observer, executablePath)) return status;
  return Play(o, game, observer);
}

}  // namespace lv
