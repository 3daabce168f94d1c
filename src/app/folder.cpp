#include "app/folder.h"

#include <cstdlib>
#include <utility>

#include "base/files.h"

namespace lv {

std::filesystem::path NormalisedFolder(const std::filesystem::path& p) {
  std::string s = std::filesystem::absolute(p).lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::filesystem::path FindProgramFolder(const std::optional<std::string>& homeOption,
                                        const std::string& executablePath) {
  namespace fs = std::filesystem;
  if (homeOption) return NormalisedFolder(*homeOption);
  fs::path exeDir = fs::path(executablePath).parent_path();
  std::error_code ec;
  if (fs::is_directory(exeDir / "system", ec)) return NormalisedFolder(exeDir);

  // An installed player: PREFIX/bin/leapvista beside PREFIX/share/leapvista.
  fs::path data = exeDir / ".." / "share" / "leapvista" / "system";
  fs::path base;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg == '/') {
    base = xdg;
  } else {
    const char* userHome = std::getenv("HOME");
    base = fs::path(userHome && *userHome ? userHome : "/tmp") / ".local" / "share";
  }
  fs::path home = NormalisedFolder(base / "leapvista");
  fs::create_directories(home / "system", ec);
  // The first run gets the default settings (so a game opened from a file
  // manager is honoured) and the built-in menu sound.
  const std::pair<const char*, size_t> files[] = {{"config.dat", kSettingsLimit}, {"select.wav", kWaveLimit}};
  for (const auto& [name, limit] : files) {
    if (fs::exists(home / "system" / name, ec)) continue;
    try {
      FilePrefix bytes = ReadFilePrefix(data / name, limit);
      if (!bytes.truncated) WriteFileAtomic(home / "system" / name, bytes.bytes);
    } catch (const FileFailure&) {
      // An installation without its defaults: the player runs on its own.
    }
  }
  return home;
}

}  // namespace lv
