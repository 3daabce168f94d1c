#include "app/run.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "app/check.h"
#include "app/configure.h"
#include "app/folder.h"
#include "app/open_folder.h"
#include "app/options.h"
#include "app/replay.h"
#include "app/trace.h"
#include "headless/headless.h"
#include "media/music/silent_audio.h"
#include "desktop/audio.h"
#include "desktop/desktop.h"
#include "desktop/file_dialog.h"
#include "desktop/instance_socket.h"
#include "media/text/freetype/text_freetype.h"
#include "shell/main_loop.h"

#ifndef LEAPVISTA_VERSION
#define LEAPVISTA_VERSION "0"
#endif

namespace lv {

namespace {

class NullText : public TextRenderer {
 public:
  void Print(Surface&, int, int, int, Color, const std::string&) override {}
};

// The launch that finds another player running ends at once, touching
// none of the program's files. A game it names goes to the running desktop
// player (a headless one takes none: its run is a function of its seed and
// script).
int SecondLaunch(const CommandLineOptions& o, const std::filesystem::path& home,
                 const std::filesystem::path& lockPath) {
  std::string line = AlreadyRunningText(lockPath);
  const std::string& cmd = o.commandLine;
  bool passed = false;
  if (!o.headless && !cmd.empty() && cmd != "/develop") {
    // The running player has a working folder of its own.
    std::string path = cmd;
    std::error_code ec;
    auto here = std::filesystem::current_path(ec);
    if (path[0] != '/' && path[0] != '"' && !ec) path = (here / path).lexically_normal().string();
    std::string why = SendOpenRequest(home, path);
    passed = why.empty();
    line += passed ? ": " + cmd + " opens there" : ": " + cmd + " is not passed to it (" + why + ")";
  }
  std::fprintf(stderr, "leapvista: %s\n", line.c_str());
  // A game handed over shows itself in the raised window; otherwise the
  // player started from a file manager would see nothing.
  if (!o.headless && !passed) ShowDesktopNotice("Leapvista: already running", line);
  return 0;
}

}  // namespace

int RunApp(const std::vector<std::string>& args, const std::string& executablePath) {
  CommandLineOptions o;
  try {
    o = ParseCommandLine(args);
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "leapvista: %s\n%s", e.what(), UsageText());
    return 2;
  }
  if (o.help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  if (o.version) {
    std::printf("leapvista %s\nplays games made for Leapvista %s\n", LEAPVISTA_VERSION, kGamesVersion);
    return 0;
  }
  // Before any back end: a check opens no window and plays nothing.
  if (o.check) return CheckGame(*o.check, o.codepage.value_or(Environment().codepage), stdout);

  // The display comes first: without one the player says so and ends,
  // holding no lock and having written nothing.
  if (!o.headless) {
    std::string why = OpenDisplay();
    if (!why.empty()) {
      std::fprintf(stderr, "leapvista: cannot open a window: %s (use --headless for a run without one)\n",
                   why.c_str());
      return 1;
    }
  }

  Platform platform;
  platform.logEnabled = o.trace.has_value();
  SessionObserver observer;

  Game game(platform);
  game.env.home = FindProgramFolder(o.home, executablePath);
  game.env.verbose = o.verbose;
  game.env.headless = o.headless;
  if (o.codepage) game.env.codepage = *o.codepage;

  // One instance per program folder, taken before any file is opened: a
  // refused launch leaves its trace, recording and shots folder untouched.
  InstanceLock lock;
  auto lockPath = InstanceLockPath(game.env.home);
  switch (lock.Acquire(lockPath)) {
    case InstanceLock::Result::Taken:
      if (o.configure) {
        // The player writes the settings when it closes: it would undo ours.
        std::string line = AlreadyRunningText(lockPath) + ": close Leapvista first";
        std::fprintf(stderr, "leapvista: %s\n", line.c_str());
        ShowDesktopNotice("Leapvista: already running", line);
        return 1;
      }
      return SecondLaunch(o, game.env.home, lockPath);
    case InstanceLock::Result::NotAFile:
      std::fprintf(stderr, "leapvista: %s\n", LockNotAFileText(lockPath).c_str());
      return 1;
    default:
      break;
  }

  if (o.configure) return RunConfigure(game.env.home);

  InputScript script;
  if (o.input) {
    try {
      script = InputScript::Load(*o.input);
    } catch (const std::invalid_argument& e) {
      std::fprintf(stderr, "%s\n", e.what());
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
  } else {
    DesktopOptions desktop;
    desktop.scale = o.scale;
    desktop.fullscreen = o.fullscreen;
    desktop.screenshotDir = (game.env.home / "screenshots").string();
    desktop.stateFile = (game.env.home / "system" / "window.txt").string();
    desktop.padMappings = ReadPadMappings(game.env.home);
    if (lock.held()) desktop.instanceFolder = game.env.home.string();
    desktop.onScreenshot = [&game](const std::string& dir, const std::string& error, const std::string& line) {
      game.writeProblems.Note(game.platform, dir, error, line);
    };
    const GameState& st = game.state;
    desktop.isGameKey = [&st](int vk) {
      for (int16_t k : {st.KeyJump, st.KeySpare, st.KeyLeft, st.KeyRight, st.KeyDown, st.KeyUp, st.KeyPause,
                        st.KeySave})
        if (k == vk) return true;
      return false;
    };
    desktop.padKeys = [&st] {
      return PadKeys{st.KeyLeft, st.KeyRight, st.KeyUp, st.KeyDown, st.KeyJump, st.KeyPause, st.KeySave};
    };
    platform.audio = MakeSdlAudio(o.soundfont.value_or(kDefaultSoundfont));
    // Open starts in the folder of the game last opened, else in an
    // installed player's bundled games.
    auto openFolder = std::make_shared<OpenFolderMemory>(OpenFolderFile(game.env.home),
                                                         InstalledGamesFolder(executablePath));
    platform.dialogs = RememberOpenFolder(
        MakeDesktopDialogs([p = &platform](const std::string& line) { p->ReportProblem(line); },
                           [openFolder] { return openFolder->StartFolder(); }),
        openFolder, [&game](const std::string& file, const std::string& error, const std::string& line) {
          game.writeProblems.Note(game.platform, file, error, line);
        });
    std::string err = InstallDesktop(platform, desktop);
    if (!err.empty()) {
      std::fprintf(stderr, "leapvista: cannot open the window: %s (try --headless)\n", err.c_str());
      return 1;
    }
    if (o.input) {
      // A recording watched in the window: its keys, at the normal pace.
      auto replay = std::make_shared<HeadlessState>();
      replay->script = std::move(script);
      AttachReplay(platform, replay);
      observer.headless = replay;
    }
  }
  if (!platform.text) {
    std::string note;
    platform.text = FreeTypeText::FromFontconfig(note);
    if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
    if (!platform.text) platform.text = std::make_unique<NullText>();
  }

  // The seed is fixed here so that a recording can name it.
  uint32_t seed = o.seed ? *o.seed
                         : static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
  std::unique_ptr<Recorder> recorder;
  FILE* recordFile = nullptr;
  if (o.record) {
    recordFile = std::fopen(o.record->c_str(), "w");
    if (!recordFile) {
      std::fprintf(stderr, "leapvista: %s: cannot write the recording: %s\n", o.record->c_str(),
                   std::strerror(errno));
      return 1;
    }
    recorder = std::make_unique<Recorder>(recordFile, seed);
    recorder->Attach(platform);
    observer.recorder = recorder.get();
  }

  FILE* trace = nullptr;
  if (o.trace) {
    trace = *o.trace == "-" ? stdout : std::fopen(o.trace->c_str(), "w");
    if (!trace) {
      std::fprintf(stderr, "leapvista: %s: cannot write the trace: %s\n", o.trace->c_str(),
                   std::strerror(errno));
      return 1;
    }
  }
  // Lines of a few KB each: a larger buffer spares a write call per line.
  if (trace && trace != stdout) std::setvbuf(trace, nullptr, _IOFBF, size_t{1} << 16);
  observer.trace = trace;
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
  mo.singleInstance = false;  // held above
  int status = Main(game, mo);
  // A recording or a trace that did not reach its file is a failed run.
  auto closeOutput = [&status](FILE* f, const char* what, const std::string& name) {
    bool bad = std::ferror(f) != 0;
    int closed = f == stdout ? std::fflush(f) : std::fclose(f);
    if (bad || closed != 0) {
      int err = errno;  // a write that failed earlier may have left none
      std::fprintf(stderr, "leapvista: %s: cannot write the %s: %s\n", name == "-" ? "standard output" : name.c_str(),
                   what, err ? std::strerror(err) : "a write failed");
      status = 1;
    }
  };
  if (recorder) {
    recorder->Finish();
    errno = 0;
    closeOutput(recordFile, "recording", *o.record);
  }
  if (trace) {
    errno = 0;
    closeOutput(trace, "trace", *o.trace);
  }
  return status;
}

}  // namespace lv
