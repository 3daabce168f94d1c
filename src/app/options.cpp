// SPDX-License-Identifier: MIT
#include "app/options.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "base/codepage.h"

namespace lv {

namespace {

// Turns the argument list into a CommandLineOptions and holds the texts printed beside it.
// ParseCommandLine walks the words once, settles short names, "--" and "=value", and hands an
// option to ApplyOption, which pulls a value through a callback only if the option needs one.
// Numbers go through ParseInt, and frame lists through ParseFrameList into FrameRanges. Words that
// are not options gather in order and are joined last for GamePathFromCommandLine. Bad input
// leaves as a thrown UsageError, so a caller never gets half-filled options.
int64_t ParseInt(const std::string& opt, const std::string& v, int64_t lo, int64_t hi) {
  // Eighteen characters, sign included, stay below 10^18, so the sum built up below cannot
  // overflow an int64_t.
  if (v.empty() || v.size() > 18) throw UsageError(opt + ": bad number \"" + v + "\"");
  size_t i = 0;
  bool neg = v[0] == '-';
  if (neg) i = 1;
  // A lone "-" has a sign but no digits and would otherwise read as 0.
  if (i == v.size()) throw UsageError(opt + ": bad number \"" + v + "\"");
  int64_t n = 0;
  for (; i < v.size(); ++i) {
    if (v[i] < '0' || v[i] > '9') throw UsageError(opt + ": bad number \"" + v + "\"");
    n = n * 10 + (v[i] - '0');
  }
  if (neg) n = -n;
  if (n < lo || n > hi) throw UsageError(opt + ": number out of range \"" + v + "\"");
  return n;
}

}  // namespace

// Needs first <= last. The range goes in at its sorted place and is then merged both ways, so
// stored ranges stay sorted with at least one frame between them. With {10,20} and {30,40} stored,
// adding {21,29} first stretches the left one to {10,29}, then joins the right one to make
// {10,40}.
void FrameRanges::Add(int64_t first, int64_t last) {
  auto it = std::lower_bound(ranges_.begin(), ranges_.end(), std::make_pair(first, last));
  it = ranges_.insert(it, {first, last});
  // Merge with the neighbours that overlap or touch.
  size_t i = static_cast<size_t>(it - ranges_.begin());
  // Stored ranges never touch each other, so just one on the left can reach the new one. The step
  // back leaves i on the merged range, where the loop below goes on.
  if (i > 0 && ranges_[i - 1].second >= first - 1) {
    ranges_[i - 1].second = std::max(ranges_[i - 1].second, last);
    ranges_.erase(ranges_.begin() + static_cast<std::ptrdiff_t>(i));
    --i;
  }
  // A wide range may swallow several on its right. The max keeps the longer end when the new range
  // lies inside the next: {10,12} put before {10,20} still ends at 20.
  while (i + 1 < ranges_.size() && ranges_[i + 1].first <= ranges_[i].second + 1) {
    ranges_[i].second = std::max(ranges_[i].second, ranges_[i + 1].second);
    ranges_.erase(ranges_.begin() + static_cast<std::ptrdiff_t>(i + 1));
  }
}

// The last range that starts at or before the frame is the only one that can hold it. With {10,10}
// and {200,260}, frame 150 finds {10,10}, which ends too early. An empty list holds nothing.
bool FrameRanges::Contains(int64_t frame) const {
  auto it = std::upper_bound(ranges_.begin(), ranges_.end(), frame,
                             [](int64_t f, const std::pair<int64_t, int64_t>& r) { return f < r.first; });
  return it != ranges_.begin() && std::prev(it)->second >= frame;
}

FrameRanges ParseFrameList(const std::string& text) {
  FrameRanges out;
  size_t start = 0;
  // The "<=" lets an empty text or a trailing comma yield an empty item, which ParseInt refuses,
  // so "10," is an error.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // Searching from the second character leaves a leading "-" as a sign, so "-5" is reported as
    // out of range and not split into an empty start and 5.
    size_t dash = item.find('-', 1);
    if (dash == std::string::npos) {
      int64_t f = ParseInt("--shot-frames", item, 0, INT32_MAX);
      out.Add(f, f);
    } else {
      int64_t a = ParseInt("--shot-frames", item.substr(0, dash), 0, INT32_MAX);
      int64_t b = ParseInt("--shot-frames", item.substr(dash + 1), 0, INT32_MAX);
      if (b < a) throw UsageError("--shot-frames: bad range \"" + item + "\"");
      out.Add(a, b);
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

std::string GamePathFromCommandLine(const std::string& joined) {
  std::string inner = joined;
  if (inner.size() >= 2 && inner.front() == '"' && inner.back() == '"')
    inner = inner.substr(1, inner.size() - 2);
  if (inner.empty() || inner.find('/') != std::string::npos || inner.find('\\') != std::string::npos)
    return joined;
  return "./" + inner;
}

namespace {

// One option by its name; `value` takes the value it needs.
void ApplyOption(CommandLineOptions& o, const std::string& a, const std::function<std::string()>& value) {
  if (a == "--home") {
    o.home = value();
    if (o.home->empty()) throw UsageError("--home: the folder name is empty");
  } else if (a == "--headless") {
    o.headless = true;
  } else if (a == "--frames") {
    o.frames = ParseInt(a, value(), 0, INT64_MAX / 2);
  } else if (a == "--input") {
    o.input = value();
  } else if (a == "--seed") {
    o.seed = static_cast<uint32_t>(ParseInt(a, value(), 0, UINT32_MAX));
  } else if (a == "--trace") {
    o.trace = value();
  } else if (a == "--shots") {
    o.shots = value();
  } else if (a == "--shot-frames") {
    // A repeated --shot-frames replaces the earlier list, whereas each --answer-open below adds
    // one more answer, in order.
    o.shotFrames = ParseFrameList(value());
  } else if (a == "--answer-open") {
    o.answerOpen.push_back(value());
  } else if (a == "--realtime") {
    o.realtime = true;
  } else if (a == "--verbose") {
    o.verbose = true;
  } else if (a == "--help") {
    o.help = true;
  } else if (a == "--version") {
    o.version = true;
  } else if (a == "--configure") {
    o.configure = true;
  } else if (a == "--codepage") {
    o.codepage = value();
    if (!IsKnownCodepage(*o.codepage))
      throw UsageError("--codepage: unknown code page \"" + *o.codepage + "\"");
  } else if (a == "--record") {
    o.record = value();
  } else if (a == "--scale") {
    o.scale = static_cast<int>(ParseInt(a, value(), 1, 16));
  } else if (a == "--fullscreen") {
    o.fullscreen = true;
  } else if (a == "--full-view") {
    o.fullView = true;
  } else if (a == "--soundfont") {
    o.soundfont = value();
  } else if (a == "--check") {
    o.check = true;
  } else {
    // No value is asked for here, but the throw comes before the caller's "takes no value" check,
    // so "--foo=1" is reported as an unknown option.
    throw UsageError("unknown option " + a);
  }
}

}  // namespace

CommandLineOptions ParseCommandLine(const std::vector<std::string>& args) {
  CommandLineOptions o;
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    // The short names must be replaced before the single-dash check below, which would refuse
    // them.
    if (a == "-h") a = "--help";
    if (a == "-v") a = "--version";
    // "--" ends the options: every word after it belongs to the command line.
    if (a == "--") {
      rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    // "-" alone names no file here (a game called "-" follows "--"); a
    // short option but the two above is a mistake, never a game path.
    if (a == "-") throw UsageError("\"-\" is not an option; a game named \"-\" follows \"--\"");
    if (a.size() > 1 && a[0] == '-' && a[1] != '-') throw UsageError("unknown option " + a);
    if (a.rfind("--", 0) != 0) {
      rest.push_back(a);
      continue;
    }
    // "--opt=value" beside "--opt value"; names are matched exactly.
    std::optional<std::string> inlineValue;
    // Only the first "=" splits, so "--home=a=b" gives the value "a=b". "--home=" gives an empty
    // value, which is not the same as none.
    if (size_t eq = a.find('='); eq != std::string::npos) {
      inlineValue = a.substr(eq + 1);
      a.resize(eq);
    }
    // "--check=GAME" as it was before --check took every word: the value is
    // the first game to check.
    if (a == "--check" && inlineValue) {
      o.check = true;
      rest.push_back(*inlineValue);
      continue;
    }
    bool valueTaken = false;
    // Moves i past the word it takes, so the loop never sees that word as an option. This is why
    // "--input -" works although a lone "-" is refused above, and why "--home --headless" names a
    // folder "--headless".
    auto value = [&]() -> std::string {
      valueTaken = true;
      if (inlineValue) return *inlineValue;
      if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
      return args[++i];
    };
    ApplyOption(o, a, value);
    // Only ApplyOption knows which options take a value, so this can be checked only after it:
    // "--headless=1" ends here.
    if (inlineValue && !valueTaken) throw UsageError(a + " takes no value");
  }
  // Checks between options wait until all words are read, since options may come in any order.
  if (o.configure && o.headless) throw UsageError("--configure opens a window: not with --headless");
  // With --help or --version no game is needed, because those are answered before a check would
  // start.
  if (o.check && rest.empty() && !o.help && !o.version) throw UsageError("--check needs a game file to check");
  // Joining lets an unquoted path with spaces arrive whole: the words "my" and "game.lvd" become
  // "my game.lvd", then "./my game.lvd".
  std::string joined;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (i) joined += ' ';
    joined += rest[i];
  }
  o.commandLine = GamePathFromCommandLine(joined);
  // Moved only now, after the join above has read the words.
  o.words = std::move(rest);
  return o;
}

// This list is kept by hand apart from ApplyOption, so a new option has to be added in both.
const char* UsageText() {
  return "Usage: leapvista [OPTION...] [GAME.lvd | /develop]\n"
         "       leapvista --configure [--home DIR]\n"
         "       leapvista --check GAME.lvd...\n"
         "Plays a Leapvista game in a 224 x 224 window.\n"
         "\n"
         "  --home DIR           the program's folder (settings, saves, screenshots)\n"
         "  --scale N            window of 224 x N pixels square (1 to 16; default: the\n"
         "                       largest that fits 3/4 of the screen)\n"
         "  --fullscreen         start in fullscreen (F11 or Alt+Enter toggles)\n"
         "  --configure          choose the keys, the gamepad buttons and the sound switches\n"
         "  --record FILE        write the session's keys as an input script\n"
         "  --input FILE         scripted keys, '-' for stdin (in the window: a replay)\n"
         "  --seed N             seed the random generator\n"
         "  --codepage NAME      code page of game files (default CP932)\n"
         "  --soundfont FILE     General MIDI soundfont for the tune (default TimGM6mb)\n"
         "  --check              print the errors and warnings of each game named\n"
         "  --headless           no window, no sound card, no sleeping; keys from --input\n"
         "  --frames N           close the window after N passes of the main loop\n"
         "  --trace FILE         one JSON line per pass ('-' is standard output)\n"
         "  --shots DIR          write each shown frame as DIR/NNNNNN.png\n"
         "  --shot-frames LIST   only these frames, e.g. 10,200-260\n"
         "  --answer-open PATH   headless answer of the next open-file dialog\n"
         "  --realtime           keep the 25 ms sleep in headless mode\n"
         "  --full-view          the view buffer at the level's full size, for comparing frames\n"
         "  --verbose            print every failure that ends a procedure\n"
         "  -h, --help           print this help\n"
         "  -v, --version        print the version, copyright and licence\n"
         "\n"
         "An option's value may follow it as the next word or after '=' (--scale=2).\n"
         "Option names are matched exactly; -h and -v are the only short ones, and a\n"
         "lone '-' is no game. '--' ends the options: the words after the options,\n"
         "joined by spaces, are the game's path or /develop (with --check, each word\n"
         "is a game file of its own).\n"
         "\n"
         "An input script or a recording holds a line per change, 'FRAME KEY...': from\n"
         "that pass on exactly those keys are held. '+KEY' taps a key at that pass\n"
         "(pressed and released within it, as a quick press on the keyboard is): it\n"
         "reads as down once, at the next query of that key, so a tap in play may not\n"
         "jump; hold a key for a sure jump. A recording begins with comments giving\n"
         "its seed, the settings line and the game; replay it with the same settings\n"
         "file, seed and game: leapvista --seed N --input FILE GAME.lvd (in the\n"
         "window), or with --headless and --trace for the passes it makes.\n"
         "\n"
         "Exit status: 0 when the player closes, also when the game named on the\n"
         "command line cannot be read (it says why, and the title opens); 1 when it\n"
         "cannot run (no window, a file it writes, such as the trace or the recording,\n"
         "cannot be written, or another player that is open refuses the game); 2 when\n"
         "the command line or the input script cannot be used. --check: 0 when no\n"
         "game has an error, 1 when one has or cannot be read, 2 when none is named.\n"
         "\n"
         "The manual page, man 6 leapvista, tells more.\n";
}

// Ends with its own newline, as the caller's format adds none after it.
const char* VersionNotice() {
  return "Copyright (c) 2026 The Leapvista authors\n"
         "License MIT: <https://spdx.org/licenses/MIT.html>\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace lv
