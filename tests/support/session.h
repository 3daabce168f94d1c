// SPDX-License-Identifier: MIT
#pragma once
// Runs whole headless sessions in-process for end-to-end tests.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/json.h"

namespace lvtest {

// A fresh folder under the system's temporary folder, removed at the end.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::filesystem::path path;
  std::filesystem::path operator/(const std::string& s) const { return path / s; }
};

struct SessionResult {
  int status = -1;
  std::vector<Json> trace;          // one object per pass
  std::vector<std::string> lines;   // the same, as written
  std::string err;                  // what went to stderr
};

// Runs the player with --headless, --home HOME, --trace and the given
// arguments. `script`, when not empty, becomes the --input file.
SessionResult RunHeadless(const std::filesystem::path& home, std::vector<std::string> args,
                          const std::string& script = "");

// Runs the built player as a process of its own (stdin and stdout on
// /dev/null), the environment changed by `env` in the child first: for the
// start-up paths that end the process or need an environment of their own.
struct PlayerRun {
  int status = -1;  // the exit status; -1 when it did not exit
  std::string err;  // what went to stderr
};
PlayerRun RunPlayer(const std::vector<std::string>& args, const std::function<void()>& env = {});

// Number of line breaks in `text`.
int CountLines(const std::string& text);

// Writes the default settings line into HOME/system/config.dat (sessions that
// pass a game need a settings file, or the command line is ignored).
void WriteDefaultSettings(const std::filesystem::path& home);

std::string ReadText(const std::filesystem::path& p);
void WriteText(const std::filesystem::path& p, const std::string& text);

// Path of the test data folder (tests/data).
std::filesystem::path DataDir();

}  // namespace lvtest
