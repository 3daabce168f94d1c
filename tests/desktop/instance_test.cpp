// Start-up refusals: no display, a lock path that is no regular file, a
// player already running. Each ends before any file it was given is opened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/paths.h"
#include "support/session.h"

using namespace lvtest;
namespace fs = std::filesystem;

namespace {

struct Run {
  int status = -1;
  std::string err;
};

// Runs the player with the environment changed by `env` (in the child).
Run RunPlayer(const std::vector<std::string>& args, const std::function<void()>& env = {}) {
  TempDir out;
  auto errPath = out / "err.txt";
  pid_t pid = fork();
  if (pid == 0) {
    if (env) env();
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
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(errPath)};
}

std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (auto& e : fs::recursive_directory_iterator(dir)) names.push_back(fs::relative(e.path(), dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

TEST(NoDisplay, OneLineExitOneNothingWrittenButTheLock) {
  TempDir home, elsewhere;
  WriteDefaultSettings(home.path);
  auto before = Listing(home.path);
  auto r = RunPlayer({"--home", home.path.string(), "--trace", (elsewhere / "t.jsonl").string(), "--record",
                      (elsewhere / "r.txt").string(), "--shots", (elsewhere / "shots").string()},
                     [] {
                       unsetenv("DISPLAY");
                       unsetenv("WAYLAND_DISPLAY");
                       unsetenv("SDL_VIDEODRIVER");
                     });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "leapvista: cannot open a window: x11: no display named by DISPLAY; wayland: WAYLAND_DISPLAY unset "
            "(use --headless for a run without one)\n");
  // The lock comes before the display (a launch that hands its game over
  // needs none); its empty file is all that is left, the socket is gone.
  before.push_back("leapvista.lock");
  std::sort(before.begin(), before.end());
  EXPECT_EQ(Listing(home.path), before) << "nothing written but the lock file";
  EXPECT_TRUE(fs::is_empty(elsewhere.path));
}

TEST(NoDisplay, ADisplayThatCannotBeOpenedIsNamed) {
  TempDir home;
  auto r = RunPlayer({"--home", home.path.string()}, [] {
    setenv("DISPLAY", ":4321", 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Lines(r.err), 1) << r.err;
  EXPECT_NE(r.err.find("x11: cannot open DISPLAY=:4321"), std::string::npos) << r.err;
  EXPECT_EQ(Listing(home.path), std::vector<std::string>{"leapvista.lock"});
}

// Whatever stands at the lock's path, two players never share a folder.
TEST(InstanceLock, APathThatIsNoRegularFileEndsThePlayer) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> plant;
  } cases[] = {
      {"folder", [](const fs::path& p) { fs::create_directory(p); }},
      {"fifo", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
      {"link to a file", [](const fs::path& p) { fs::create_symlink(p.parent_path() / "target", p); }},
      {"dangling link", [](const fs::path& p) { fs::create_symlink(p.parent_path() / "missing", p); }},
  };
  for (const auto& c : cases) {
    TempDir home, elsewhere;
    WriteDefaultSettings(home.path);
    WriteText(home / "target", "keep");
    c.plant(home / "leapvista.lock");
    auto r = RunPlayer({"--headless", "--home", home.path.string(), "--frames", "3", "--trace",
                        (elsewhere / "t.jsonl").string(), "--shots", (elsewhere / "shots").string()});
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.err, "leapvista: " + (home / "leapvista.lock").string() +
                         " is not a regular file: remove it, so that only one Leapvista runs on this folder\n")
        << c.name;
    EXPECT_TRUE(fs::is_empty(elsewhere.path)) << c.name;
    EXPECT_EQ(ReadText(home / "target"), "keep") << c.name;
    EXPECT_FALSE(fs::exists(home / "missing")) << c.name;
  }
}

// A lock file that cannot be opened for writing still locks: the second
// player finds it held.
TEST(InstanceLock, AReadOnlyLockFileStillKeepsASecondPlayerOut) {
  TempDir home, elsewhere;
  WriteDefaultSettings(home.path);
  auto lock = home / "leapvista.lock";
  WriteText(lock, "");
  fs::permissions(lock, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  int fd = open(lock.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  auto trace = elsewhere / "t.jsonl";
  WriteText(trace, "older trace\n");
  auto r = RunPlayer({"--headless", "--home", home.path.string(), "--frames", "3", "--trace", trace.string(),
                      "--record", (elsewhere / "r.txt").string(), "--shots", (elsewhere / "shots").string()});
  close(fd);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "leapvista: Leapvista is already running (it holds the lock " + lock.string() + ")\n");
  EXPECT_EQ(ReadText(trace), "older trace\n") << "the refused launch's trace is not truncated";
  EXPECT_FALSE(fs::exists(elsewhere / "r.txt"));
  EXPECT_FALSE(fs::exists(elsewhere / "shots"));

  // Not held: the read-only file is taken and the player runs.
  auto ok = RunPlayer({"--headless", "--home", home.path.string(), "--frames", "3", "--trace", trace.string()});
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(Lines(ReadText(trace)), 3);
}

// A machine without the font: the one line says which package to install.
TEST(Fonts, NoUsableFontNamesThePackage) {
  TempDir home, conf;
  WriteText(conf / "fonts.conf",
            "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + (conf / "none").string() + "</dir><cachedir>" +
                (conf / "cache").string() + "</cachedir></fontconfig>\n");
  std::string file = (conf / "fonts.conf").string();
  auto r = RunPlayer({"--headless", "--home", home.path.string(), "--frames", "2"},
                     [&] { setenv("FONTCONFIG_FILE", file.c_str(), 1); });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "leapvista: no usable font found through fontconfig (IPAGothic:lang=ja, sans-serif:lang=ja): install "
            "fonts-ipafont-gothic; texts are not drawn\n");
}
