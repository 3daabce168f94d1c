// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/forwarding_window.h"
#include "app/run_steps.h"
#include "base/paths.h"
#include "base/report.h"
#include "desktop/desktop.h"
#include "desktop/instance_socket.h"

namespace lv {

namespace {

constexpr const char* kAlreadyOpenCaption = "Leapvista is already open";
constexpr int kNoticeSeconds = 10;

// A headless player takes nothing from launches, but answers them at once,
// so that none waits for it.
class LaunchAnsweringWindow : public ForwardingWindow {
 public:
  LaunchAnsweringWindow(std::unique_ptr<Window> inner, std::shared_ptr<InstanceServer> server)
      : ForwardingWindow(std::move(inner)), server_(std::move(server)) {}
  // A headless run without its sleep makes passes of a few microseconds:
  // the socket is looked at once every 20 ms, not once a pass.
  bool ProcessMessages() override {
    auto now = std::chrono::steady_clock::now();
    if (now >= next_) {
      next_ = now + std::chrono::milliseconds(20);
      server_->Serve([](const InstanceRequest&) { return std::string(kNoGamesFromLaunches); });
    }
    return ForwardingWindow::ProcessMessages();
  }

 private:
  std::shared_ptr<InstanceServer> server_;
  std::chrono::steady_clock::time_point next_{};
};

// What the box says when the hand-over failed, in the player's words.
std::string NoticeText(bool game, const std::string& why) {
  if (game)
    return "Leapvista is already open, and the game could not be handed to it (" + why +
           ").\n\nOpen the game with Open in Leapvista's title menu, or close Leapvista and open the game again.";
  return "Leapvista is already open, but its window could not be brought forward (" + why +
         ").\n\nLook for Leapvista's window, or close it and start Leapvista again.";
}

// Started from a file manager (no terminal to read the line), the player
// would otherwise see nothing: a box, which closes itself, so that no
// launch is left waiting for a click.
void Notify(const std::string& text) {
  if (isatty(STDERR_FILENO)) return;
  ShowDesktopNotice(kAlreadyOpenCaption, text, kNoticeSeconds);
}

}  // namespace

int SecondLaunch(const CommandLineOptions& o, const std::filesystem::path& home,
                 const std::filesystem::path& lockPath, bool& lockFreed) {
  lockFreed = false;
  std::string line = AlreadyRunningText(lockPath);
  // A headless launch hands nothing over: its run is a function of its
  // seed and script, not of another player.
  if (o.headless) {
    ReportLine(line);
    return 0;
  }
  const std::string& cmd = o.commandLine;
  // The keys window only asks for the running window to come forward.
  bool game = !o.configure && !cmd.empty() && cmd != "/develop";
  InstanceRequest request;
  if (game) {
    // The running player has a working folder of its own.
    request.open = true;
    request.path = UnwrapQuotes(cmd);
    std::error_code ec;
    auto here = std::filesystem::current_path(ec);
    if (!request.path.empty() && request.path[0] != '/' && !ec)
      request.path = (here / request.path).lexically_normal().string();
    // Checked here, where the player who named it is told: the running
    // player would only show its own error.
    if (std::string why = WhyNoGameFile(request.path); !why.empty()) {
      ReportLine(line + ": " + cmd + " is not passed to it (" + why + ")");
      Notify(NoticeText(true, why));
      return 1;
    }
  }
  auto stillHeld = [&lockPath] {
    InstanceLock probe;
    return probe.Acquire(lockPath) == InstanceLock::Result::Taken;
  };
  const Status sent = SendInstanceRequest(home, request, stillHeld, lockFreed);
  if (lockFreed) return 0;  // the player ended meanwhile: this launch may play
  const std::string why = sent ? std::string() : sent.problem().reason;
  if (why == kKeysWindowOpen) {
    // It came forward; what is chosen there would be written over.
    ReportLine(game ? line + ": " + cmd + " is not passed to it (" + why + ")" : line + ": " + why);
    Notify("Leapvista's keys window is open. Close it first, then start Leapvista again.");
    return 1;
  }
  if (o.configure) {
    // The player writes the settings when it closes: it would undo ours.
    ReportLine(line + ": close Leapvista first");
    Notify("Leapvista is already open. Close it first, then change the keys: it saves its "
           "settings when it closes, over any made here.");
    return 1;
  }
  if (sent) {
    // The running window comes forward and shows the game: nothing more to say.
    ReportLine(game ? line + ": " + cmd + " opens there" : line);
    return 0;
  }
  ReportLine(game ? line + ": " + cmd + " is not passed to it (" + why + ")"
                  : line + "; its window cannot be brought forward (" + why + ")");
  Notify(NoticeText(game, why));
  return 1;
}

std::optional<int> TakeInstanceLock(const CommandLineOptions& o, const std::filesystem::path& home,
                                    Instance& instance) {
  auto lockPath = InstanceLockPath(home);
  // A player that ends while a launch waits for it leaves the lock to that
  // launch, which then plays itself.
  for (int attempt = 0; attempt < 4; ++attempt) {
    switch (instance.lock.Acquire(lockPath)) {
      case InstanceLock::Result::Taken: {
        bool freed = false;
        int status = SecondLaunch(o, home, lockPath, freed);
        if (!freed) return status;
        continue;
      }
      case InstanceLock::Result::NotAFile:
        ReportLine(LockNotAFileText(lockPath));
        return 1;
      case InstanceLock::Result::Held:
        // At once, before the display and the window: a launch from now on
        // finds the socket (and one just before it waits for it). The keys
        // window holds the folder too, and answers.
        {
          instance.server = std::make_shared<InstanceServer>();
          auto listened = instance.server->Listen(home);
          // A headless player takes no games: only the desktop's is worth a line.
          if (!listened.line.empty() && !o.headless) ReportLine(listened.line);
          if (!listened.listening) instance.server.reset();
        }
        return std::nullopt;
      case InstanceLock::Result::Unavailable:
        return std::nullopt;
    }
  }
  return 0;
}

void AnswerLaunchesHeadless(Platform& platform, std::shared_ptr<InstanceServer> server) {
  if (server) platform.window = std::make_unique<LaunchAnsweringWindow>(std::move(platform.window), std::move(server));
}

}  // namespace lv
