// SPDX-License-Identifier: MIT
#include "base/report.h"

#include <cstdio>
#include <utility>

namespace lv {

namespace {

ReportSink& Sink() {
  static ReportSink sink;
  return sink;
}

void Emit(const std::string& text) {
  if (Sink()) {
    Sink()(text);
    return;
  }
  // One write per line, so that lines of two processes sharing stderr do
  // not interleave within a line.
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void ReportLine(const std::string& line) { Emit("leapvista: " + line + "\n"); }

void ReportVerbatim(const std::string& text) { Emit(text + "\n"); }

void ReportText(const std::string& text) { Emit(text); }

ReportSink SetReportSink(ReportSink sink) { return std::exchange(Sink(), std::move(sink)); }

}  // namespace lv
