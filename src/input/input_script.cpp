// SPDX-License-Identifier: MIT
#include "input/input_script.h"

#include <sstream>

#include "base/files.h"
#include "input/vk.h"

namespace lv {

InputScript InputScript::Parse(const std::string& text, const std::string& name) {
  InputScript script;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  int64_t last = INT64_MIN;
  auto bad = [&](const std::string& why) {
    throw UsageError(name + ":" + std::to_string(lineNo) + ": " + why);
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    std::istringstream words(raw);
    std::string word;
    if (!(words >> word)) continue;
    Line line;
    for (char c : word)
      if (c < '0' || c > '9') bad("expected a frame number, found \"" + word + "\"");
    if (word.size() > 12) bad("frame number too large: " + word);
    line.frame = std::stoll(word);
    if (line.frame < last) bad("frame " + word + " comes after frame " + std::to_string(last));
    last = line.frame;
    std::set<int> keys;
    bool anyKey = false, anyEvent = false;
    while (words >> word) {
      if (word[0] == '!') {
        anyEvent = true;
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
      auto code = VirtualKeyFromName(word);
      if (!code) bad("unknown key \"" + word + "\"");
      keys.insert(*code);
      anyKey = true;
    }
    // A line of events alone leaves the held keys as they were.
    if (anyKey || !anyEvent) line.keys = std::move(keys);
    script.lines_.push_back(std::move(line));
  }
  return script;
}

InputScript InputScript::Load(const std::string& path) {
  Result<FilePrefix> read = ReadFilePrefix(path, kScriptLimit);
  if (!read) throw UsageError(path + ":0: cannot read the input script: " + read.problem().reason);
  const FilePrefix& text = read.value();
  // A script's last line would be taken cut short.
  if (text.truncated)
    throw UsageError(path + ":0: the input script is larger than " + SizeText(kScriptLimit));
  return Parse(text.bytes, path);
}

bool InputScript::Advance(int64_t frame) {
  bool close = false;
  while (next_ < lines_.size() && lines_[next_].frame <= frame) {
    const Line& l = lines_[next_++];
    if (l.keys) held_ = *l.keys;
    if (l.unfocus) focused_ = false;
    if (l.focus) focused_ = true;
    if (l.close) close = true;
  }
  return close;
}

}  // namespace lv
