// SPDX-License-Identifier: MIT
#include <sstream>
#include <string>

#include "desktop/configure.h"

namespace lv {

const char* const kPadTargets[kConfigureKeys] = {"a",      "",     "dpleft", "dpright",
                                                 "dpdown", "dpup", "start",  "y"};

std::optional<PadMapping> PadMapping::Parse(const std::string& line) {
  std::vector<std::string> parts;
  std::stringstream in(line);
  std::string part;
  while (std::getline(in, part, ',')) parts.push_back(part);
  if (parts.size() < 2 || parts[0].size() != 32 ||
      parts[0].find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return std::nullopt;
  PadMapping m;
  m.guid = parts[0];
  m.name = parts[1];
  for (size_t i = 2; i < parts.size(); ++i) {
    if (parts[i].empty()) continue;
    size_t colon = parts[i].find(':');
    if (colon == std::string::npos) return std::nullopt;
    m.pairs.emplace_back(parts[i].substr(0, colon), parts[i].substr(colon + 1));
  }
  return m;
}

std::string PadMapping::Line() const {
  std::string out = guid + "," + name + ",";
  bool platform = false;
  for (const auto& [t, s] : pairs) {
    out += t + ":" + s + ",";
    platform = platform || t == "platform";
  }
  // SDL skips a line of a mapping file that names no platform.
  if (!platform) out += "platform:Linux,";
  return out;
}

void PadMapping::Bind(const std::string& target, const std::string& source) {
  // "platform" is a field of the line, not a binding.
  pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                             [&](const auto& p) { return p.first != "platform" && p.second == source; }),
              pairs.end());
  for (auto& p : pairs)
    if (p.first == target) {
      p.second = source;
      return;
    }
  pairs.emplace_back(target, source);
}

std::string PadMapping::SourceOf(const std::string& target) const {
  for (const auto& p : pairs)
    if (p.first == target) return p.second;
  return {};
}

std::string MappingGuid(const std::string& deviceGuid) {
  std::string guid = deviceGuid;
  if (guid.size() == 32) guid.replace(4, 4, "0000");
  return guid;
}

std::string MergeMappingFile(const std::string& file, const PadMapping& m) {
  // Every other line keeps its bytes (comments, blank lines, CR LF): the
  // file is often SDL's community file pasted whole.
  std::string out;
  bool replaced = false;
  size_t pos = 0;
  while (pos < file.size()) {
    size_t nl = file.find('\n', pos);
    size_t end = nl == std::string::npos ? file.size() : nl + 1;
    std::string line = file.substr(pos, end - pos);
    std::string bare = line;
    while (!bare.empty() && (bare.back() == '\n' || bare.back() == '\r')) bare.pop_back();
    pos = end;
    auto old = PadMapping::Parse(bare);
    if (old && old->guid == m.guid) {
      // SDL takes the last line for a GUID: ours stands in the first one's
      // place and the others go.
      if (replaced) continue;
      line = m.Line() + line.substr(bare.size());
      replaced = true;
    }
    out += line;
  }
  if (!out.empty() && out.back() != '\n') out += '\n';
  if (!replaced) out += m.Line() + "\n";
  return out;
}

}  // namespace lv
