// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "app/run.h"

// Passes the arguments after the program name to RunApp, with the executable's path from
// /proc/self/exe or, failing that, argv[0].
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  // readlink adds no terminating zero, so n gives the length.
  std::string path = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string(argv[0]);
  return lv::RunApp(args, path);
}
