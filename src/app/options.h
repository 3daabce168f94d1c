#pragma once
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lv {

struct CommandLineOptions {
  std::optional<std::string> home;
  bool headless = false;
  std::optional<int64_t> frames;
  std::optional<std::string> input;
  std::optional<uint32_t> seed;
  std::optional<std::string> trace;
  std::optional<std::string> shots;
  std::optional<std::set<int64_t>> shotFrames;  // none: every pass
  std::vector<std::string> answerOpen;
  bool realtime = false;
  bool verbose = false;
  bool help = false;
  bool version = false;
  std::optional<std::string> codepage;
  std::optional<std::string> record;
  std::optional<std::string> soundfont;
  std::optional<std::string> check;  // a game file to check instead of playing
  int scale = 1;
  bool fullscreen = false;
  std::string commandLine;  // the arguments that are not options, joined by spaces
};

// Parses argv; throws std::invalid_argument with a message on an unknown
// option or a missing or bad value.
CommandLineOptions ParseCommandLine(const std::vector<std::string>& args);

// "10,200-260" -> {10, 200, ..., 260}
std::set<int64_t> ParseFrameList(const std::string& text);

const char* UsageText();

}  // namespace lv
