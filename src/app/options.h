// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/usage_error.h"

namespace lv {

// A list of frame numbers kept as closed ranges, sorted and merged, so that
// "0-2000000000" costs two numbers, not two billion.
class FrameRanges {
 public:
  void Add(int64_t first, int64_t last);
  bool Contains(int64_t frame) const;
  const std::vector<std::pair<int64_t, int64_t>>& Ranges() const { return ranges_; }

 private:
  std::vector<std::pair<int64_t, int64_t>> ranges_;
};

struct CommandLineOptions {
  std::optional<std::string> home;
  bool headless = false;
  std::optional<int64_t> frames;
  std::optional<std::string> input;
  std::optional<uint32_t> seed;
  std::optional<std::string> trace;
  std::optional<std::string> shots;
  std::optional<FrameRanges> shotFrames;  // none: every pass
  std::vector<std::string> answerOpen;
  bool realtime = false;
  bool verbose = false;
  bool help = false;
  bool version = false;
  bool configure = false;  // the keys and pads window instead of the game
  std::optional<std::string> codepage;
  std::optional<std::string> record;
  std::optional<std::string> soundfont;
  bool check = false;  // check the game files of `words` instead of playing
  int scale = 0;  // 0: the remembered scale, or one that fits the screen
  bool fullscreen = false;
  bool fullView = false;  // the view buffer at the level's full size, for comparisons
  // The arguments that are not options, in order.
  std::vector<std::string> words;
  // The same joined by spaces; a game path with no folder at all reads as
  // one in the current folder ("./NAME").
  std::string commandLine;
};

// Parses argv; throws a UsageError with a message on an unknown
// option or a missing or bad value.
CommandLineOptions ParseCommandLine(const std::vector<std::string>& args);

// "10,200-260" -> {10, 200..260}
FrameRanges ParseFrameList(const std::string& text);

// A game path with no "/" and no "\" is one in the current folder.
std::string GamePathFromCommandLine(const std::string& joined);

const char* UsageText();

// The lines --version prints after the version: copyright and licence.
const char* VersionNotice();

}  // namespace lv
