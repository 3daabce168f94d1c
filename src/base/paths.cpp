// SPDX-License-Identifier: MIT
#include "base/paths.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "base/ascii.h"

namespace lv {

namespace fs = std::filesystem;

std::string UnwrapQuotes(const std::string& path) {
  if (path.empty() || path.front() != '"') return path;
  if (path.size() < 2) return {};
  return path.substr(1, path.size() - 2);
}

std::optional<std::string> GameFolderOf(const std::string& gameFile) {
  if (gameFile.size() < 2) return std::nullopt;
  for (size_t i = gameFile.size() - 1; i-- > 0;)
    if (IsPathSeparator(gameFile[i])) return gameFile.substr(0, i + 1);
  return std::nullopt;
}

namespace {

bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

// The entry of `dir` whose name equals `name` but for letter case; the
// first in name order when several do, so the choice never depends on the
// order the file system lists them in.
std::optional<std::string> FindIgnoringCase(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec);
  if (ec) return std::nullopt;
  std::vector<std::string> hits;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string entry = it->path().filename().string();
    if (SameIgnoringAsciiCase(entry, name)) hits.push_back(entry);
  }
  if (hits.empty()) return std::nullopt;
  return *std::min_element(hits.begin(), hits.end());
}

}  // namespace

fs::path ResolveGameFile(const std::string& path) {
  if (path.empty() || Exists(path)) return path;
  std::string slashed = path;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  if (Exists(slashed)) return slashed;

  // One folder level at a time: a level that exists as written is kept, one
  // that does not is looked up without regard to case.
  fs::path current = slashed.front() == '/' ? fs::path("/") : fs::path();
  size_t start = 0;
  while (start <= slashed.size()) {
    size_t end = slashed.find('/', start);
    if (end == std::string::npos) end = slashed.size();
    std::string part = slashed.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    fs::path next = current / part;
    if (part != ".." && !Exists(next)) {
      auto found = FindIgnoringCase(current, part);
      if (!found) return slashed;
      next = current / *found;
    }
    current = next;
  }
  return current;
}

std::optional<std::string> SaveFileName(const std::string& title) {
  for (char c : title)
    if (c == '/' || c == '\\' || c == ':' || c == '\0') return std::nullopt;
  return title + ".sav";
}

}  // namespace lv
