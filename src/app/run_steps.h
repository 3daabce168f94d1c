#pragma once
// The steps of one run of the player, in the order RunApp takes them.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/options.h"
#include "app/recorder.h"
#include "app/trace.h"
#include "shell/game.h"
#include "loop/main_loop.h"

namespace lv {

// The launch that finds another player running ends at once (second_launch.cpp).
int SecondLaunch(const CommandLineOptions& o, const std::filesystem::path& home,
                 const std::filesystem::path& lockPath);

// One instance per program folder. Holds the exit status when this launch
// ends here.
std::optional<int> TakeInstanceLock(const CommandLineOptions& o, const std::filesystem::path& home,
                                    InstanceLock& lock);

// The desktop back end: the window, the sound, the dialogs. Zero, or the
// exit status of a run that cannot go on.
int InstallDesktopBackEnd(const CommandLineOptions& o, Game& game, const InstanceLock& lock,
                          const std::string& executablePath);

// The files a run writes beside its play: the recording and the trace.
struct RunOutputs {
  std::unique_ptr<Recorder> recorder;
  FILE* recordFile = nullptr;
  FILE* trace = nullptr;
};
// Zero, or the exit status of a run whose files cannot be written.
int OpenRunOutputs(const CommandLineOptions& o, Platform& platform, SessionObserver& observer, uint32_t seed,
                   RunOutputs& out);
// A recording or a trace that did not reach its file makes the run fail.
void CloseRunOutputs(const CommandLineOptions& o, RunOutputs& out, int& status);

}  // namespace lv
