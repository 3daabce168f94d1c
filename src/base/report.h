// SPDX-License-Identifier: MIT
#pragma once
// Every line a user reads leaves the program through here: the player's own
// lines ("leapvista: " + line) and the lines whose form others rely on
// (`FILE:LINE: what is wrong`, `message box: CAPTION: TEXT`), which go out
// as they stand. A back end that shows problems in a box or a dialog does so
// on top of this, through Platform::ReportProblem.
#include <functional>
#include <string>

namespace lv {

// "leapvista: LINE" on stderr.
void ReportLine(const std::string& line);
// TEXT on stderr as it stands, ended by a line break.
void ReportVerbatim(const std::string& text);
// Lines already ended (the usage text), as they stand.
void ReportText(const std::string& text);

// Where the lines go: stderr unless a test or a back end takes them. The
// sink gets each whole line, its line break included. Returns the one it
// replaces.
using ReportSink = std::function<void(const std::string& text)>;
ReportSink SetReportSink(ReportSink sink);

}  // namespace lv
