// SPDX-License-Identifier: MIT
#include "support/paths.h"
#include "support/session.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "app/run.h"

namespace lvtest {

// Runs the player for a test and collects what it leaves behind. RunHeadless calls the app inside
// this process, with stderr sent to a file for the duration, and parses the trace line by line;
// RunPlayer starts the built executable as a child. Both work in a TempDir that is deleted on
// return, so their output is read into strings first.
TempDir::TempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    path = base / ("lvtest-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    // False means the name is already taken, so the loop draws another; other errors throw.
    if (std::filesystem::create_directory(path)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // A folder whose owner rights a test removed could not be emptied, so they are added back.
  // Errors go to ec because a destructor must not throw.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path, ec);
}

// A missing file reads as an empty string, the same as an empty one.
std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteText(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << text;
}

void WriteDefaultSettings(const std::filesystem::path& home) {
  WriteText(home / "system" / "config.dat", "#TRUE#,#TRUE#,32,88,37,39,40,38,81,82\r\n");
}

std::filesystem::path DataDir() { return lvtest::TestDataDir(); }

PlayerRun RunPlayer(const std::vector<std::string>& args, const std::function<void()>& env) {
  TempDir out;
  auto errPath = out / "err.txt";
  pid_t pid = fork();
  if (pid == 0) {
    if (env) env();
    // argv points into these strings, so the vector must stay unchanged until execv.
    std::vector<std::string> all{PlayerExe()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int devnull = open("/dev/null", O_RDWR);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(devnull, 0);
    dup2(devnull, 1);
    dup2(err, 2);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied from
    // the parent, which would otherwise run or be written twice.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(errPath)};
}

int CountLines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

SessionResult RunHeadless(const std::filesystem::path& home, std::vector<std::string> args,
                          const std::string& script) {
  TempDir work;
  auto tracePath = work / "trace.jsonl";
  std::vector<std::string> full = {"--headless", "--home", home.string(), "--trace", tracePath.string()};
  if (!script.empty()) {
    WriteText(work / "input.txt", script);
    full.push_back("--input");
    full.push_back((work / "input.txt").string());
  }
  full.insert(full.end(), args.begin(), args.end());

  // Capture stderr for the length of the run.
  auto errPath = work / "stderr.txt";
  // Text already buffered must reach the real stderr before descriptor 2 is switched; the flush
  // after the run likewise keeps its text in the file.
  std::fflush(stderr);
  int saved = ::dup(2);
  int fd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(fd, 2);
  ::close(fd);
  SessionResult r;
  r.status = lv::RunApp(full, lvtest::PlayerExe());
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  r.err = ReadText(errPath);

  // Without a trace file this is empty and so are lines and trace; a malformed line makes
  // Json::Parse throw.
  std::istringstream in(ReadText(tracePath));
  std::string line;
  while (std::getline(in, line)) {
    r.lines.push_back(line);
    r.trace.push_back(Json::Parse(line));
  }
  return r;
}

}  // namespace lvtest
