#include "app/options.h"

#include <stdexcept>

namespace lv {

namespace {

int64_t ParseInt(const std::string& opt, const std::string& v, int64_t lo, int64_t hi) {
  if (v.empty() || v.size() > 18) throw std::invalid_argument(opt + ": bad number \"" + v + "\"");
  size_t i = 0;
  bool neg = v[0] == '-';
  if (neg) i = 1;
  if (i == v.size()) throw std::invalid_argument(opt + ": bad number \"" + v + "\"");
  int64_t n = 0;
  for (; i < v.size(); ++i) {
    if (v[i] < '0' || v[i] > '9') throw std::invalid_argument(opt + ": bad number \"" + v + "\"");
    n = n * 10 + (v[i] - '0');
  }
  if (neg) n = -n;
  if (n < lo || n > hi) throw std::invalid_argument(opt + ": number out of range \"" + v + "\"");
  return n;
}

}  // namespace

std::set<int64_t> ParseFrameList(const std::string& text) {
  std::set<int64_t> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    size_t dash = item.find('-', 1);
    if (dash == std::string::npos) {
      out.insert(ParseInt("--shot-frames", item, 0, INT32_MAX));
    } else {
      int64_t a = ParseInt("--shot-frames", item.substr(0, dash), 0, INT32_MAX);
      int64_t b = ParseInt("--shot-frames", item.substr(dash + 1), 0, INT32_MAX);
      if (b < a || b - a > 10000000) throw std::invalid_argument("--shot-frames: bad range \"" + item + "\"");
      for (int64_t f = a; f <= b; ++f) out.insert(f);
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

CommandLineOptions ParseCommandLine(const std::vector<std::string>& args) {
  CommandLineOptions o;
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--", 0) != 0) {
      rest.push_back(a);
      continue;
    }
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
      return args[++i];
    };
    if (a == "--home")
      o.home = value();
    else if (a == "--headless")
      o.headless = true;
    else if (a == "--frames")
      o.frames = ParseInt(a, value(), 0, INT64_MAX / 2);
    else if (a == "--input")
      o.input = value();
    else if (a == "--seed")
      o.seed = static_cast<uint32_t>(ParseInt(a, value(), 0, UINT32_MAX));
    else if (a == "--trace")
      o.trace = value();
    else if (a == "--shots")
      o.shots = value();
    else if (a == "--shot-frames")
      o.shotFrames = ParseFrameList(value());
    else if (a == "--answer-open")
      o.answerOpen.push_back(value());
    else if (a == "--realtime")
      o.realtime = true;
    else if (a == "--verbose")
      o.verbose = true;
    else if (a == "--help")
      o.help = true;
    else if (a == "--version")
      o.version = true;
    else if (a == "--codepage")
      o.codepage = value();
    else if (a == "--record")
      o.record = value();
    else if (a == "--scale")
      o.scale = static_cast<int>(ParseInt(a, value(), 1, 16));
    else if (a == "--fullscreen")
      o.fullscreen = true;
    else if (a == "--soundfont")
      o.soundfont = value();
    else if (a == "--check")
      o.check = value();
    else
      throw std::invalid_argument("unknown option " + a);
  }
  for (size_t i = 0; i < rest.size(); ++i) {
    if (i) o.commandLine += ' ';
    o.commandLine += rest[i];
  }
  return o;
}

const char* UsageText() {
  return "Usage: leapvista [OPTION...] [GAME.lvd | /develop]\n"
         "Plays a Leapvista game in a 224 x 224 window.\n"
         "\n"
         "  --home DIR           the program's folder (settings, saves, system sounds)\n"
         "  --headless           no window, no sound card, no sleeping; keys from --input\n"
         "  --frames N           close the window after N passes of the main loop\n"
         "  --input FILE         scripted keys (headless)\n"
         "  --seed N             seed the random generator\n"
         "  --trace FILE         one JSON line per pass ('-' is standard output)\n"
         "  --shots DIR          write each shown frame as DIR/NNNNNN.png\n"
         "  --shot-frames LIST   only these frames, e.g. 10,200-260\n"
         "  --answer-open PATH   headless answer of the next open-file dialog\n"
         "  --realtime           keep the 25 ms sleep in headless mode\n"
         "  --codepage NAME      code page of game files (default CP932)\n"
         "  --record FILE        write the session's keys as an input script\n"
         "  --scale N            window of 224 x N pixels square (default 1)\n"
         "  --fullscreen         start in fullscreen (F11 or Alt+Enter toggles)\n"
         "  --soundfont FILE     General MIDI soundfont for the tune (default TimGM6mb)\n"
         "  --check GAME.lvd     print the game's errors and warnings, then exit\n"
         "  --verbose            print every failure that ends a procedure\n"
         "  --help               print this help\n"
         "  --version            print the version\n";
}

}  // namespace lv
