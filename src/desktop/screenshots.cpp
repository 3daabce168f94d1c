// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "desktop/desktop.h"

namespace lv {

std::string NextScreenshotPath(const std::string& dir) {
  ::mkdir(dir.c_str(), 0755);
  for (int n = 1; n < 100000; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "/leapvista-%04d.png", n);
    std::string path = dir + name;
    // O_EXCL: an existing shot is never overwritten, even by a second player.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST) return {};
  }
  return {};
}

}  // namespace lv
