/*
 * Runs the player inside the test process and gathers what it leaves behind. RunHeadless builds
 * the argument list, keeps the script, the trace and the captured stderr in a TempDir of its own,
 * and reads the results into the SessionResult before that folder is deleted on return. The file
 * helpers open in binary mode, so the CRLF of a settings line reaches the disk unchanged.
 */
#include "support/paths.h"
#include "support/session.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "app/run.h"

namespace lvtest {

TempDir::TempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    path = base / ("lvtest-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    // create_directory gives false when the name is taken, so the loop draws another number; other
    // errors throw.
    if (std::filesystem::create_directory(path)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // Owner rights come back first, since a folder a test made read-only could not be emptied.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path, ec);
}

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
  std::fflush(stderr);
  int saved = ::dup(2);
  int fd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(fd, 2);
  ::close(fd);
  SessionResult r;
  r.status = lv::RunApp(full, lvtest::PlayerExe());
  // Pushes out buffered text while descriptor 2 still points at the file; after the restore it
  // would miss r.err.
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  r.err = ReadText(errPath);

  std::istringstream in(ReadText(tracePath));
  std::string line;
  while (std::getline(in, line)) {
    r.lines.push_back(line);
    r.trace.push_back(Json::Parse(line));
  }
  return r;
}

}  // namespace lvtest
