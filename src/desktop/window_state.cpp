// SPDX-License-Identifier: MIT
#include <cstdio>
#include <string>

#include "base/failure.h"
#include "base/files.h"
#include "desktop/desktop.h"

namespace lv {

// Reads the window's scale and fullscreen flag from a small text, and builds that same text for
// saving. Reading starts from the defaults and lets each valid line replace one value, so the last
// valid duplicate wins.
WindowState ReadWindowState(const std::string& path) {
  WindowState state;
  Result<FilePrefix> read = ReadFilePrefix(path, 4096);
  if (!read) return state;  // none yet, or unreadable: the defaults
  const std::string& text = read.value().bytes;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    int value = 0;
    char extra = 0;
    // The %c catches trailing text: "scale 2x" converts two items and is ignored, "scale 2"
    // converts one.
    if (std::sscanf(line.c_str(), "scale %d %c", &value, &extra) == 1 && value >= 1 && value <= 64)
      state.scale = value;
    else if (std::sscanf(line.c_str(), "fullscreen %d %c", &value, &extra) == 1 && (value == 0 || value == 1))
      state.fullscreen = value == 1;
  }
  return state;
}

std::string WindowStateText(const WindowState& state) {
  return "scale " + std::to_string(state.scale) + "\nfullscreen " + (state.fullscreen ? "1" : "0") + "\n";
}

}  // namespace lv
