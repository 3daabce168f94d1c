// SPDX-License-Identifier: MIT
#include "input/input_script.h"

#include <algorithm>
#include <iostream>
#include <iterator>
#include <sstream>

#include "base/files.h"
#include "input/vk.h"

namespace lv {

namespace {

// The taps of one frame, checked once all its lines have applied.
struct FrameTaps {
  // No line can have frame -1, as only digits are accepted, so the first line read always starts a
  // new frame.
  int64_t frame = -1;
  std::vector<std::pair<int, int>> taps;  // key, line
};

}  // namespace

// Follows the held keys and the focus while it reads, only to check the taps; the script itself
// keeps the lines, and Advance applies them.
InputScript InputScript::Parse(const std::string& text, const std::string& name) {
  InputScript script;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  int64_t last = INT64_MIN;
  auto badAt = [&](int at, const std::string& why) {
    throw UsageError(name + ":" + std::to_string(at) + ": " + why);
  };
  auto bad = [&](const std::string& why) { badAt(lineNo, why); };
  // The held keys and the focus as the lines so far leave them.
  std::set<int> held;
  bool focused = true;
  FrameTaps frame;
  auto checkFrame = [&] {
    // Judged by the state at the frame's end: "5 +KEY" followed by "5 KEY" is refused, with the
    // error on the tap's line.
    for (auto [key, at] : frame.taps) {
      if (!focused) badAt(at, "a tap at frame " + std::to_string(frame.frame) + ", where the window is not active");
      if (held.count(key))
        badAt(at, "key " + std::to_string(key) + " is tapped at frame " + std::to_string(frame.frame) +
                      ", where it is held");
    }
    frame.taps.clear();
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    std::istringstream words(raw);
    std::string word;
    // Blank and comment lines are skipped but have been counted, so error messages give the true
    // line number.
    if (!(words >> word)) continue;
    Line line;
    for (char c : word)
      if (c < '0' || c > '9') bad("expected a frame number, found \"" + word + "\"");
    // Twelve digits fit easily in 64 bits, so stoll cannot overflow.
    if (word.size() > 12) bad("frame number too large: " + word);
    line.frame = std::stoll(word);
    // Several lines may share a frame, but none may go back: Advance stops at the first line that
    // lies ahead.
    if (line.frame < last) bad("frame " + word + " comes after frame " + std::to_string(last));
    last = line.frame;
    if (line.frame != frame.frame) {
      // Must run before this line's keys are applied, while held and focused still describe the
      // frame just finished.
      checkFrame();
      frame.frame = line.frame;
    }
    std::set<int> keys;
    bool anyKey = false;
    while (words >> word) {
      if (word[0] == '!') {
        if (word == "!unfocus")
          line.unfocus = true, line.focus = false;
        else if (word == "!focus")
          line.focus = true, line.unfocus = false;
        else if (word == "!close")
          line.close = true;
        else
          bad("unknown event \"" + word + "\"");
        continue;
      }
      bool tap = word[0] == '+';
      auto code = VirtualKeyFromName(tap ? word.substr(1) : word);
      if (!code) bad("unknown key \"" + word + "\"");
      if (!tap) {
        keys.insert(*code);
        anyKey = true;
      } else if (std::find(line.taps.begin(), line.taps.end(), *code) != line.taps.end()) {
        bad("key " + std::to_string(*code) + " is tapped twice on one line");
      } else {
        line.taps.push_back(*code);
        frame.taps.emplace_back(*code, lineNo);
      }
    }
    // A line of taps and events alone leaves the held keys as they were.
    bool onlyEvents = line.unfocus || line.focus || line.close || !line.taps.empty();
    // A bare frame number gets an empty set, which lets every key go; "7 +KEY" gets no set, so the
    // held keys stay.
    if (anyKey || !onlyEvents) line.keys = std::move(keys);
    if (line.keys) held = *line.keys;
    if (line.unfocus) focused = false;
    if (line.focus) focused = true;
    script.lines_.push_back(std::move(line));
  }
  // No later line follows the last frame to set off its check.
  checkFrame();
  return script;
}

InputScript InputScript::Load(const std::string& path) {
  if (path == "-") {
    std::string text(std::istreambuf_iterator<char>(std::cin), {});
    if (std::cin.bad()) throw ScriptUnreadable("standard input: cannot read the input script: a read failed");
    if (text.size() > kScriptLimit)
      throw ScriptUnreadable("standard input: the input script is larger than " + SizeText(kScriptLimit));
    return Parse(text, "standard input");
  }
  Result<FilePrefix> read = ReadFilePrefix(path, kScriptLimit);
  if (!read) throw ScriptUnreadable(path + ": cannot read the input script: " + read.problem().reason);
  const FilePrefix& text = read.value();
  // A script's last line would be taken cut short.
  if (text.truncated) throw ScriptUnreadable(path + ": the input script is larger than " + SizeText(kScriptLimit));
  return Parse(text.bytes, path);
}

bool InputScript::Advance(int64_t frame) {
  bool close = false;
  dropped_ = false;
  // Takes in the lines of passed-over frames too: with lines at 3, 3 and 5, Advance(4) applies the
  // first two and leaves the third. A close on any line applied is reported.
  while (next_ < lines_.size() && lines_[next_].frame <= frame) {
    const Line& l = lines_[next_++];
    if (l.keys) held_ = *l.keys;
    if (l.unfocus) {
      focused_ = false;
      dropped_ = true;
      latched_.clear();  // losing the focus clears every latch
    }
    if (l.focus) focused_ = true;
    // Comes after the focus change, so a line that loses the focus clears older latches but not
    // its own.
    latched_.insert(l.taps.begin(), l.taps.end());
    if (l.close) close = true;
  }
  return close;
}

KeyRead InputScript::Query(int vk) {
  // Erased before the returns below, so a tap is spent even if the key reads as held or the window
  // is not active; otherwise it would read as down at some later query.
  bool latched = latched_.erase(vk) != 0;
  if (!focused_) return KeyRead::Up;
  if (held_.count(vk)) return KeyRead::Held;
  return latched ? KeyRead::Latched : KeyRead::Up;
}

std::vector<int> InputScript::LatchedUp() const {
  std::vector<int> keys;
  for (int k : latched_)
    if (!held_.count(k)) keys.push_back(k);
  return keys;
}

}  // namespace lv
