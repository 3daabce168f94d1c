// SPDX-License-Identifier: MIT
#include "app/folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "base/files.h"

namespace lv {

std::filesystem::path NormalisedFolder(const std::filesystem::path& p) {
  std::string s = std::filesystem::absolute(p).lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::string UserHomeFolder() {
  const char* env = std::getenv("HOME");
  if (env && *env == '/') return env;
  // No HOME (a service, `env -i`, some containers): never a shared folder
  // such as /tmp, where one user's player would read another's settings.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd pw {};
  struct passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return found->pw_dir;
  return {};
}

Result<std::filesystem::path> FindProgramFolder(const std::optional<std::string>& homeOption,
                                        const std::string& executablePath) {
  namespace fs = std::filesystem;
  if (homeOption) return NormalisedFolder(*homeOption);
  fs::path exeDir = fs::path(executablePath).parent_path();
  std::error_code ec;
  if (fs::is_directory(exeDir / "system", ec)) return NormalisedFolder(exeDir);

  // An installed player: PREFIX/bin/leapvista beside PREFIX/share/leapvista.
  fs::path share = exeDir / ".." / "share" / "leapvista";
  fs::path base;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg == '/') {
    base = xdg;
  } else {
    std::string userHome = UserHomeFolder();
    if (userHome.empty())
      return ContentProblem("no folder for the settings and saves: HOME is not set and user " +
                            std::to_string(getuid()) +
                            " has no home folder in the password database (give one with --home DIR)");
    base = fs::path(userHome) / ".local" / "share";
  }
  fs::path home = NormalisedFolder(base / "leapvista");
  // With --prefix ~/.local the install's own files live in this same folder
  // (games/, defaults/); the player's are system/, the saves and the
  // screenshots, which no install lists.
  const bool firstRun = !fs::exists(home / "system", ec);
  fs::create_directories(home / "system", ec);
  // The first run gets the default settings (so a game opened from a file
  // manager is honoured); from then on the settings are the player's, even
  // when removed. The built-in menu sound is ours and comes back if missing.
  struct Default {
    const char* name;
    size_t limit;
    bool firstRunOnly;
  };
  const Default files[] = {{"config.dat", kSettingsLimit, true}, {"select.wav", kWaveLimit, false}};
  for (const auto& f : files) {
    if (f.firstRunOnly && !firstRun) continue;
    if (fs::exists(home / "system" / f.name, ec)) continue;
    // An installation without its defaults: the player runs on its own.
    Result<FilePrefix> bytes = ReadFilePrefix(share / "defaults" / f.name, f.limit);
    if (bytes && !bytes.value().truncated) WriteFileAtomic(home / "system" / f.name, bytes.value().bytes);
  }
  return home;
}

}  // namespace lv
