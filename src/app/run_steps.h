// SPDX-License-Identifier: MIT
#pragma once
// The steps of one run of the player, in the order RunApp takes them.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/instance_lock.h"
#include "app/options.h"
#include "record/recorder.h"
#include "app/trace.h"
#include "desktop/instance_socket.h"
#include "shell/game.h"
#include "loop/main_loop.h"

namespace lv {

// The one instance per program folder: the lock, and the socket through
// which later launches reach this one.
struct Instance {
  InstanceLock lock;
  std::shared_ptr<InstanceServer> server;  // null: not listening
};

// The launch that finds another player running hands it its game (or asks
// it to raise its window) and ends, with no window of its own unless the
// hand-over fails (second_launch.cpp). `lockFreed`: the player ended while
// this launch waited for it.
int SecondLaunch(const CommandLineOptions& o, const std::filesystem::path& home,
                 const std::filesystem::path& lockPath, bool& lockFreed);

// The lock step, before anything else: takes the lock and listens at once.
// Holds the exit status when this launch ends here.
std::optional<int> TakeInstanceLock(const CommandLineOptions& o, const std::filesystem::path& home,
                                    Instance& instance);

// A headless player answers launches without taking anything from them.
void AnswerLaunchesHeadless(Platform& platform, std::shared_ptr<InstanceServer> server);

// The desktop back end: the window, the sound, the dialogs. Zero, or the
// exit status of a run that cannot go on.
int InstallDesktopBackEnd(const CommandLineOptions& o, Game& game, std::shared_ptr<InstanceServer> server,
                          const std::string& executablePath);

// The files a run writes beside its play: the recording and the trace.
struct RunOutputs {
  std::unique_ptr<Recorder> recorder;
  FILE* recordFile = nullptr;
  FILE* trace = nullptr;
};
// Zero, or the exit status of a run whose files cannot be written.
int OpenRunOutputs(const CommandLineOptions& o, Platform& platform, SessionObserver& observer, uint32_t seed,
                   const std::filesystem::path& home, RunOutputs& out);
// A recording or a trace that did not reach its file makes the run fail.
void CloseRunOutputs(const CommandLineOptions& o, RunOutputs& out, int& status);

}  // namespace lv
