// SPDX-License-Identifier: MIT
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/run_steps.h"
#include "base/files.h"
#include "base/report.h"
#include "shell/settings.h"

namespace lv {

int OpenRunOutputs(const CommandLineOptions& o, Platform& platform, SessionObserver& observer, uint32_t seed,
                   const std::filesystem::path& home, RunOutputs& out) {
  if (o.record) {
    out.recordFile = std::fopen(o.record->c_str(), "w");
    if (!out.recordFile) {
      ReportLine(*o.record + ": cannot write the recording: " + std::strerror(errno));
      return 1;
    }
    RecordingHeader header;
    header.seed = seed;
    header.settings = SettingsFirstLine(home);
    FILE* file = out.recordFile;
    out.recorder = std::make_unique<Recorder>(
        [file](const std::string& text) { std::fwrite(text.data(), 1, text.size(), file); }, header);
    out.recorder->Attach(platform);
    observer.recorder = out.recorder.get();
  }

  if (o.trace) {
    out.trace = *o.trace == "-" ? stdout : std::fopen(o.trace->c_str(), "w");
    if (!out.trace) {
      ReportLine(*o.trace + ": cannot write the trace: " + std::strerror(errno));
      return 1;
    }
  }
  // Lines of a few KB each: a larger buffer spares a write call per line.
  if (out.trace && out.trace != stdout) std::setvbuf(out.trace, nullptr, _IOFBF, size_t{1} << 16);
  observer.trace = out.trace;
  return 0;
}

void CloseRunOutputs(const CommandLineOptions& o, RunOutputs& out, int& status) {
  // A recording or a trace that did not reach its file is a failed run.
  auto closeOutput = [&status](FILE* f, const char* what, const std::string& name) {
    bool bad = std::ferror(f) != 0;
    int closed = f == stdout ? std::fflush(f) : std::fclose(f);
    if (bad || closed != 0) {
      int err = errno;  // a write that failed earlier may have left none
      ReportLine((name == "-" ? std::string("standard output") : name) + ": cannot write the " + what + ": " +
                 (err ? std::strerror(err) : "a write failed"));
      status = 1;
    }
  };
  if (out.recorder) {
    out.recorder->Finish();
    errno = 0;
    closeOutput(out.recordFile, "recording", *o.record);
  }
  if (out.trace) {
    errno = 0;
    closeOutput(out.trace, "trace", *o.trace);
  }
}

}  // namespace lv
