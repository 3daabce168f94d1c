#include "loop/main_loop.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

void ReportFailure(Game& game, const std::string& where, const std::string& why) {
  if (game.env.verbose) ReportVerbatim("failure: " + where + ": " + why);
}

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

// The settings file's text for the reader, or nullopt when the file cannot
// be opened (the settings keep their defaults, the command line is not
// looked at). A file that fails while it is read was opened: its settings
// keep their defaults, the command line counts. Only a bounded prefix is
// read, cut at its last line break so that no field is taken cut short;
// the settings stand on the first line.
std::optional<std::string> ReadSettingsFile(Game& game) {
  const auto path = SettingsPath(game.env.home);
  try {
    FilePrefix prefix = ReadFilePrefix(path, kSettingsLimit);
    if (!prefix.truncated) return std::move(prefix.bytes);
    size_t end = prefix.bytes.find_last_of("\r\n");
    if (end == std::string::npos) {
      game.platform.ReportProblem(path.string() + ": the first line is longer than " + SizeText(kSettingsLimit) +
                                  "; the settings keep their defaults");
      return std::string();
    }
    prefix.bytes.resize(end + 1);
    return std::move(prefix.bytes);
  } catch (const FileFailure& e) {
    // No settings file yet is the first run, nothing to tell.
    if (e.error != ENOENT) game.platform.ReportProblem(std::string(e.what()) + "; the settings keep their defaults");
    if (e.opened) return std::string();
    return std::nullopt;
  }
}

void WriteSettings(Game& game) {
  auto path = SettingsPath(game.env.home);
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  const Status written = WriteFileAtomic(path, SettingsText(game.state));
  game.writeProblems.Note(game.platform, path.string(), written, "the settings cannot be written");
  if (!written) Fail("settings not written: " + written.problem().Line());
}

}  // namespace

InstanceLock::Result InstanceLock::Acquire(const std::filesystem::path& path) {
  Release();
  // O_NOFOLLOW: a link planted under the lock's name is refused, not
  // followed; O_NONBLOCK: a FIFO there cannot stall the open.
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0644);
  // A lock file left by another user: flock works on a read-only
  // descriptor just as well.
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) fd = ::open(path.c_str(), O_RDONLY | kFlags);
  if (fd < 0) {
    struct stat st {};
    // Something that is not a file (a folder, a link) stands there: running
    // without the lock would let two players share the home.
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return Result::NotAFile;
    // Nothing can be created there (a read-only folder): run without it.
    return Result::Unavailable;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Result::NotAFile;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    return err == EWOULDBLOCK ? Result::Taken : Result::Unavailable;
  }
  fd_ = fd;
  return Result::Held;
}

void InstanceLock::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::filesystem::path InstanceLockPath(const std::filesystem::path& home) { return home / "leapvista.lock"; }

std::string LockNotAFileText(const std::filesystem::path& path) {
  return path.string() + " is not a regular file: remove it, so that only one Leapvista runs on this folder";
}

std::string AlreadyRunningText(const std::filesystem::path& path) {
  return "Leapvista is already running (it holds the lock " + path.string() + ")";
}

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
  int call = SceneProcedureCode(s.Scene);
  std::optional<std::string> failure;
  // A game passed by a second launch opens at the start of a title pass,
  // as one chosen through Open would: a failed load ends that pass's work.
  std::optional<std::string> request;
  if (s.Scene == SceneTitle) request = p.window->TakeOpenRequest();
  if (request) failure = Step(game, "LoadGame", [&] { LoadGame(game, *request); });
  if (!failure) failure = Step(game, "scene", [&] { DispatchScene(game); });
  if (options.observer) options.observer->EndPass(game, call, failure);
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

int SceneProcedureCode(int16_t scene) { return scene >= SceneTitle && scene <= ScenePause ? scene : 0; }

int DispatchScene(Game& game) {
  switch (game.state.Scene) {
    case SceneTitle:
      TitleLoop(game);
      return SceneTitle;
    case SceneOption:
      OptionLoop(game);
      return SceneOption;
    case ScenePlay:
      PlayLoop(game);
      return ScenePlay;
    case SceneCleared:
    case SceneTimeUp:
    case SceneMissed:
    case SceneClearShown:
    case SceneTimeUpShown:
    case SceneMissShown: {
      int code = game.state.Scene;
      EndLoop(game);
      return code;
    }
    case ScenePause:
      PauseLoop(game);
      return ScenePause;
    default:
      return 0;
  }
}

int Main(Game& game, const MainOptions& options) {
  GameState& s = game.state;
  Platform& p = game.platform;

  // 1. One instance at a time.
  InstanceLock lock;
  if (options.singleInstance) {
    auto path = InstanceLockPath(game.env.home);
    switch (lock.Acquire(path)) {
      case InstanceLock::Result::Taken:
        std::fprintf(stderr, "leapvista: %s\n", AlreadyRunningText(path).c_str());
        return 0;
      case InstanceLock::Result::NotAFile:
        std::fprintf(stderr, "leapvista: %s\n", LockNotAFileText(path).c_str());
        return 1;
      default:
        break;
    }
  }

  // 2. The random generator.
  game.rng.Seed(RunSeed(options.seed));

  Step(game, "Main: start-up values", [&] { SetStartupValues(game); });  // 3, 4
  Step(game, "Main: fill colour", [&] {                                  // 5
    CreateForm(game);
    game.form.Picture1.fillColor = static_cast<Color>(s.Colors[6]);
  });
  Step(game, "Main: icon", [&] { p.window->SetIcon(game.form.Picture5, game.form.IconOpaque); });  // 6
  Step(game, "Main: key gate", [&] { s.KeyGate.Fill(10); });                                       // 7
  Step(game, "Main: settings defaults", [&] {                                                       // 8
    s.FrameCount = 0;
    s.GameLoaded = 0;
    SetDefaultSettings(s);
  });

  // 9 to 13. The settings file, then the command line.
  std::optional<std::string> text = ReadSettingsFile(game);
  if (text) {
    Step(game, "Main: settings file", [&] { ApplySettingsFile(game, *text); });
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
