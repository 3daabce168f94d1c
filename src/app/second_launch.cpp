#include <cstdio>
#include <filesystem>
#include <string>

#include "app/run_steps.h"
#include "desktop/desktop.h"
#include "desktop/instance_socket.h"

namespace lv {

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

std::optional<int> TakeInstanceLock(const CommandLineOptions& o, const std::filesystem::path& home,
                                    InstanceLock& lock) {
  auto lockPath = InstanceLockPath(home);
  switch (lock.Acquire(lockPath)) {
    case InstanceLock::Result::Taken:
      if (o.configure) {
        // The player writes the settings when it closes: it would undo ours.
        std::string line = AlreadyRunningText(lockPath) + ": close Leapvista first";
        std::fprintf(stderr, "leapvista: %s\n", line.c_str());
        ShowDesktopNotice("Leapvista: already running", line);
        return 1;
      }
      return SecondLaunch(o, home, lockPath);
    case InstanceLock::Result::NotAFile:
      std::fprintf(stderr, "leapvista: %s\n", LockNotAFileText(lockPath).c_str());
      return 1;
    default:
      break;
  }
  return std::nullopt;
}

}  // namespace lv
