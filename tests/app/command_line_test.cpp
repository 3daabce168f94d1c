// SPDX-License-Identifier: MIT
// The command line: options, usage errors, bare game names, frame lists
// kept as ranges and outputs that cannot be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/options.h"
#include "support/paths.h"
#include "support/session.h"

// Tests the command line on two levels. Some tests call the parsing functions in-process and look
// at the resulting options or the thrown UsageError. Others start the real executable through
// RunPlayer, which builds the environment and arguments, spawns the child in a given folder, waits
// for it and hands back exit status, stdout and stderr. The statuses they expect are 0 for a
// completed run, 1 for an output that cannot be written and 2 for a usage error. Expected usage
// text comes from lv::UsageText(), so rewording it needs no change here.
extern char** environ;

using namespace lvtest;
namespace fs = std::filesystem;

namespace {

// A status of -1 means the child did not start or did not exit normally, for example when a signal
// ended it. Exit codes are 0 to 255, so the two cannot be confused.
struct PlayerRun {
  int status = -1;
  std::string out, err;
};

// Runs the real executable in `cwd`, without a display, so that anything
// that tried to open a window would fail.
PlayerRun RunPlayer(const std::vector<std::string>& args, const fs::path& cwd,
                    const std::vector<std::string>& extraEnv = {}) {
  // The captured output lives apart from `cwd`, so a test can still check that the player left its
  // working folder empty.
  TempDir scratch;
  // The caller's entries are exempt from the filter below. An SDL_VIDEODRIVER passed here
  // therefore reaches the child, and the inherited one does not compete with it.
  std::vector<std::string> env = extraEnv;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    // rfind with position 0 matches at the start of the entry alone, which is why WAYLAND_DISPLAY
    // needs its own test beside DISPLAY. The "=" keeps longer variable names from matching.
    if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
        v.rfind("SDL_VIDEODRIVER=", 0) == 0)
      continue;
    env.push_back(v);
  }
  // The pointers refer into the strings of `env`, so they are taken after the last push_back:
  // growing the vector would move the strings and leave them dangling. posix_spawn finds the end
  // of the list by its null pointer.
  std::vector<char*> envp;
  for (auto& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  // By convention argv[0] is the program itself; the words under test start at argv[1].
  std::vector<std::string> argv = {lvtest::PlayerExe()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> argp;
  for (auto& a : argv) argp.push_back(a.data());
  argp.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // The folder change happens in the child, so the test process keeps its own. File actions run in
  // the order they were added, this one before the two opens.
  posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  // Files instead of pipes: the child cannot block on a full pipe, so waiting first and reading
  // afterwards is enough however much it prints.
  posix_spawn_file_actions_addopen(&fa, 1, (scratch / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, (scratch / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  PlayerRun r;
  // On failure the result keeps status -1 and empty texts, which the callers' status checks then
  // report.
  if (posix_spawn(&pid, lvtest::PlayerExe(), &fa, nullptr, argp.data(), envp.data()) != 0) return r;
  posix_spawn_file_actions_destroy(&fa);
  int ws = 0;
  ::waitpid(pid, &ws, 0);
  r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
  // Read after waitpid, when the child has finished writing.
  r.out = ReadText(scratch / "out");
  r.err = ReadText(scratch / "err");
  return r;
}

// Without a newline, find gives npos and substr returns the whole text.
std::string FirstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

}  // namespace

TEST(CommandLine, UsageErrorsPrintOneLineThenTheUsage) {
  struct Case {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"--bogus"}, "leapvista: unknown option --bogus"},
      {{"--home", ""}, "leapvista: --home: the folder name is empty"},
      {{"--codepage", "BOGUS"}, "leapvista: --codepage: unknown code page \"BOGUS\""},
      {{"--codepage", ""}, "leapvista: --codepage: unknown code page \"\""},
      {{"--scale", "0"}, "leapvista: --scale: number out of range \"0\""},
      {{"--shot-frames", "9-3"}, "leapvista: --shot-frames: bad range \"9-3\""},
      {{"--seed"}, "leapvista: --seed needs a value"},
      {{"--configure", "--headless"}, "leapvista: --configure opens a window: not with --headless"},
      {{"-x"}, "leapvista: unknown option -x"},
      {{"-V"}, "leapvista: unknown option -V"},
      {{"-hv"}, "leapvista: unknown option -hv"},
      {{"-"}, "leapvista: \"-\" is not an option; a game named \"-\" follows \"--\""},
      {{"--check"}, "leapvista: --check needs a game file to check"},
  };
  // Serves as the working folder of all the runs; that it is still empty at the end shows the
  // refusals left no files there.
  TempDir home;
  for (const auto& c : cases) {
    auto r = RunPlayer(c.args, home.path);
    EXPECT_EQ(r.status, 2) << c.line;
    EXPECT_EQ(FirstLine(r.err), c.line);
    // If stderr held no newline, npos + 1 wraps to 0 and the whole text is compared with the
    // usage, so a missing usage text still fails.
    EXPECT_EQ(r.err.substr(r.err.find('\n') + 1), lv::UsageText()) << c.line;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(fs::is_empty(home.path));
}

TEST(CommandLine, GnuStyleForms) {
  // --opt=value beside --opt value, "--" ends the options, names only exact;
  // the words after the options are joined into one path.
  using O = lv::CommandLineOptions;
  // An empty `error` means the words must be accepted and `holds` is called on the result.
  // Otherwise `holds` is not used and may be nullptr.
  struct Case {
    std::vector<std::string> args;
    std::function<bool(const O&)> holds;
    std::string error;  // the usage line, when the command line is refused
  } cases[] = {
      {{"--scale=2"}, [](const O& o) { return o.scale == 2; }, ""},
      {{"--scale", "2"}, [](const O& o) { return o.scale == 2; }, ""},
      {{"--home=/a=b"}, [](const O& o) { return o.home == "/a=b"; }, ""},
      {{"--answer-open=x.lvd", "--answer-open", "y.lvd"},
       [](const O& o) { return o.answerOpen == std::vector<std::string>{"x.lvd", "y.lvd"}; }, ""},
      {{"--trace", "--frames"}, [](const O& o) { return o.trace == "--frames" && !o.frames; }, ""},
      {{"--headless", "--", "my", "game.lvd"},
       [](const O& o) { return o.headless && o.commandLine == "./my game.lvd"; }, ""},
      {{"--", "--headless"}, [](const O& o) { return !o.headless && o.commandLine == "./--headless"; }, ""},
      {{"--", "/develop"}, [](const O& o) { return o.commandLine == "/develop"; }, ""},
      {{"--"}, [](const O& o) { return o.commandLine.empty(); }, ""},
      {{"--", "-game.lvd"}, [](const O& o) { return o.commandLine == "./-game.lvd"; }, ""},
      {{"--", "-"}, [](const O& o) { return o.commandLine == "./-"; }, ""},
      // An option's value is never an option itself.
      {{"--input", "-"}, [](const O& o) { return o.input == "-" && o.commandLine.empty(); }, ""},
      {{"--trace", "-", "-h"}, [](const O& o) { return o.trace == "-" && o.help; }, ""},
      // --check takes every word that is no option, in order.
      {{"--check", "a.lvd", "--verbose", "b.lvd", "--", "-c.lvd"},
       [](const O& o) {
         // `words` keeps the names as typed: "-c.lvd" gets no "./" in front, unlike the joined
         // `commandLine` in the cases above.
         return o.check && o.verbose && o.words == std::vector<std::string>{"a.lvd", "b.lvd", "-c.lvd"};
       },
       ""},
      {{"a.lvd", "--check=b.lvd"},
       [](const O& o) { return o.check && o.words == std::vector<std::string>{"a.lvd", "b.lvd"}; }, ""},
      {{"--check", "--help"}, [](const O& o) { return o.check && o.help; }, ""},
      {{"-game.lvd"}, nullptr, "unknown option -game.lvd"},
      {{"-x"}, nullptr, "unknown option -x"},
      {{"-V"}, nullptr, "unknown option -V"},
      {{"-hv"}, nullptr, "unknown option -hv"},
      {{"-"}, nullptr, "\"-\" is not an option; a game named \"-\" follows \"--\""},
      {{"game.lvd", "-"}, nullptr, "\"-\" is not an option; a game named \"-\" follows \"--\""},
      {{"--check"}, nullptr, "--check needs a game file to check"},
      {{"--check", "--codepage", "UTF-8"}, nullptr, "--check needs a game file to check"},
      {{"a", "--headless", "b.lvd"}, [](const O& o) { return o.headless && o.commandLine == "./a b.lvd"; }, ""},
      {{"--head"}, nullptr, "unknown option --head"},
      {{"--head", "--fr", "5"}, nullptr, "unknown option --head"},
      {{"--Headless"}, nullptr, "unknown option --Headless"},
      {{"--headless=yes"}, nullptr, "--headless takes no value"},
      {{"--help=all"}, nullptr, "--help takes no value"},
      {{"--frames="}, nullptr, "--frames: bad number \"\""},
      {{"--home="}, nullptr, "--home: the folder name is empty"},
      {{"--=x"}, nullptr, "unknown option --"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    if (c.error.empty()) {
      O o = lv::ParseCommandLine(c.args);
      EXPECT_TRUE(c.holds(o)) << shown;
    } else {
      // The exception text is the bare message; the "leapvista: " prefix seen on stderr in the
      // test above is not part of it. An exception of another type is not caught here and fails
      // the test.
      try {
        lv::ParseCommandLine(c.args);
        // Non-fatal, so the remaining cases still run.
        ADD_FAILURE() << shown << "was taken";
      } catch (const lv::UsageError& e) {
        EXPECT_EQ(std::string(e.what()), c.error) << shown;
      }
    }
  }
}

TEST(CommandLine, ShortHelpAndVersionPrintAndExitWithoutAWindow) {
  TempDir cwd;
  for (std::string a : {"-h", "--help"}) {
    auto r = RunPlayer({a}, cwd.path);
    EXPECT_EQ(r.status, 0) << a;
    EXPECT_EQ(r.out, lv::UsageText()) << a;
    EXPECT_EQ(r.err, "") << a;
  }
  for (std::string a : {"-v", "--version"}) {
    auto r = RunPlayer({a}, cwd.path);
    EXPECT_EQ(r.status, 0) << a;
    // regex_match must cover the whole output. "." does not match a newline here, so each ".*\n"
    // takes one line; further lines may follow the license, but the text has to end in a newline.
    EXPECT_TRUE(std::regex_match(
        r.out, std::regex("leapvista [0-9]+\\.[0-9]+\\.[0-9]+\nplays games made for Leapvista 1\\.6\\.01\n"
                          "Copyright \\(c\\) 2026 The Leapvista authors\nLicense MIT: .*\n(.*\n)*")))
        << r.out;
    EXPECT_EQ(r.err, "") << a;
  }
}

TEST(CommandLine, HelpNamesEveryOptionTheParserTakes) {
  // Every option the parser accepts appears in the usage and the manual page.
  std::string man = ReadText(fs::path(lvtest::SourceDir()) / "data" / "leapvista.6");
  // This list is kept by hand: an option added to the parser is checked here once its name is
  // added too.
  for (std::string opt : {"--home",    "--headless", "--frames",      "--input",       "--seed",
                          "--trace",   "--shots",    "--shot-frames", "--answer-open", "--realtime",
                          "--verbose", "--help",     "--version",     "--configure",   "--codepage",
                          "--record",  "--scale",    "--fullscreen",  "--soundfont",   "--check"}) {
    // The spaces on both sides demand the whole name, so a longer option that begins with the same
    // letters does not count.
    EXPECT_NE(std::string(lv::UsageText()).find(" " + opt + " "), std::string::npos) << opt;
    std::string escaped;
    // The manual page source writes a hyphen as "\-", so "--shot-frames" is looked up as
    // "\-\-shot\-frames".
    for (char c : opt) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(man.find(escaped), std::string::npos) << opt << " missing from the manual page";
  }
}

TEST(CommandLine, GameWithoutAFolderIsReadFromTheCurrentOne) {
  struct Case {
    std::string joined, path;
  } cases[] = {
      {"demo.lvd", "./demo.lvd"},
      {"\"demo.lvd\"", "./demo.lvd"},
      {"my game.lvd", "./my game.lvd"},
      {"games/demo/demo.lvd", "games/demo/demo.lvd"},
      {"..\\demo\\demo.lvd", "..\\demo\\demo.lvd"},
      {"\"/tmp/a b/c.lvd\"", "\"/tmp/a b/c.lvd\""},
      {"/develop", "/develop"},
      {"", ""},
  };
  // A name without a folder gets "./" and loses its surrounding quotes. Text holding a slash or
  // backslash comes back unchanged, quotes included, and empty text stays empty.
  for (const auto& c : cases) EXPECT_EQ(lv::GamePathFromCommandLine(c.joined), c.path) << c.joined;
  EXPECT_EQ(lv::ParseCommandLine({"my", "game.lvd"}).commandLine, "./my game.lvd");
}

TEST(CommandLine, BareGameNameLoadsInTheCurrentFolder) {
  TempDir home;
  WriteDefaultSettings(home.path);
  fs::path demo = fs::path(lvtest::SourceDir()) / "games" / "demo";
  // "--trace -" sends the trace to stdout, where the check for "loaded" finds it; stderr must stay
  // empty.
  auto r = RunPlayer(
      {"--headless", "--home", home.path.string(), "--frames", "2", "--trace", "-", "demo.lvd"}, demo);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("\"loaded\":1"), std::string::npos) << r.out;
}

TEST(CommandLine, JoinedTextThatNamesNoFileSaysSo) {
  TempDir home, cwd;
  WriteDefaultSettings(home.path);
  auto r =
      RunPlayer({"--headless", "--home", home.path.string(), "--frames", "2", "no", "such.lvd"}, cwd.path);
  // A missing game does not fail the run: the status is still 0 and the problem is told on stderr.
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("./no such.lvd"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;
}

TEST(CommandLine, InputWithoutHeadlessReplaysInTheWindow) {
  // SDL's dummy video stands in for a display; the script's keys drive the
  // hero exactly as they do headless.
  TempDir home, work;
  WriteDefaultSettings(home.path);
  std::string game = (fs::path(lvtest::SourceDir()) / "games" / "demo" / "demo.lvd").string();
  WriteText(work / "keys.txt", "100\n104 Right\n118 Right Space\n121 Right\n139\n");
  // Both runs share these arguments, seed included, so the window is the intended difference
  // between them.
  std::vector<std::string> args = {"--home",  home.path.string(),           "--seed",  "1", "--frames", "44",
                                   "--input", (work / "keys.txt").string(), "--trace", "-", game};
  auto desk = RunPlayer(args, work.path, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
  ASSERT_EQ(desk.status, 0) << desk.err;
  args.insert(args.begin(), "--headless");
  auto head = RunPlayer(args, work.path);
  ASSERT_EQ(head.status, 0) << head.err;
  // Cuts out the text from each "hero": up to the next "]", leaving the bracket off: "hero":[1,2]
  // would give "hero":[1,2. Without a closing bracket, `end` is npos, the rest is taken and the
  // next search ends the loop.
  auto heroes = [](const std::string& trace) {
    std::vector<std::string> out;
    size_t at = 0;
    while ((at = trace.find("\"hero\":", at)) != std::string::npos) {
      size_t end = trace.find(']', at);
      out.push_back(trace.substr(at, end - at));
      at = end;
    }
    return out;
  };
  auto h = heroes(head.out);
  // One entry for each of the 44 frames. It is fatal because front() and back() below need a
  // non-empty list.
  ASSERT_EQ(h.size(), 44u);
  EXPECT_EQ(heroes(desk.out), h);
  // Without this, two runs that both ignored the script would compare equal and pass.
  EXPECT_NE(h.front(), h.back());  // the hero moved
}

TEST(CommandLine, OutputsThatCannotBeWrittenFailTheRun) {
  // /dev/full can be opened but refuses writes with "No space left on device", so the failure
  // comes after a successful open.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir home;
  WriteDefaultSettings(home.path);
  struct Case {
    std::string option, line;
  } cases[] = {
      {"--trace", "leapvista: /dev/full: cannot write the trace: No space left on device"},
      {"--record", "leapvista: /dev/full: cannot write the recording: "},
  };
  for (const auto& c : cases) {
    auto r = RunPlayer({"--headless", "--home", home.path.string(), "--frames", "50", c.option, "/dev/full"},
                       home.path);
    EXPECT_EQ(r.status, 1) << c.option;
    // Compares the beginning of stderr; for --record the system's reason after the colon is left
    // open.
    EXPECT_EQ(r.err.rfind(c.line, 0), 0u) << r.err;
  }
  // A file that cannot even be opened: said with the reason, before any pass.
  for (std::string option : {"--trace", "--record"}) {
    auto r = RunPlayer(
        {"--headless", "--home", home.path.string(), "--frames", "5", option, "/no/such/dir/f"}, home.path);
    EXPECT_EQ(r.status, 1) << option;
    EXPECT_EQ(r.err, "leapvista: /no/such/dir/f: cannot write the " +
                         std::string(option == "--trace" ? "trace" : "recording") +
                         ": No such file or directory\n");
  }
}

TEST(CommandLine, FrameListsStayRanges) {
  // The list is unsorted on purpose. 200-260 and 261-300 touch and become 200-300, and 2 vanishes
  // into 0-3, but 5 stays separate because 4 is missing.
  lv::FrameRanges f = lv::ParseFrameList("10,200-260,5,261-300,0-3,2,2000000000-2147483647");
  std::vector<std::pair<int64_t, int64_t>> want = {
      {0, 3}, {5, 5}, {10, 10}, {200, 300}, {2000000000, 2147483647}};
  EXPECT_EQ(f.Ranges(), want);
  // Probes sit on the edges and just outside them: 199 and 301 around 200-300, and 1999999999 just
  // before the last range.
  struct Probe {
    int64_t frame;
    bool in;
  } probes[] = {{0, true},   {3, true},    {4, false},         {5, true},
                {6, false},  {10, true},   {199, false},       {200, true},
                {300, true}, {301, false}, {2147483647, true}, {1999999999, false}};
  for (const auto& p : probes) EXPECT_EQ(f.Contains(p.frame), p.in) << p.frame;
  EXPECT_THROW(lv::ParseFrameList("1,,2"), lv::UsageError);
  EXPECT_THROW(lv::ParseFrameList("x"), lv::UsageError);
}

TEST(CommandLine, HugeFrameRangesCostNothing) {
  // Several ranges of ten million frames each: parsed and used at once.
  TempDir home, shots;
  // A steady clock, so an adjustment of the system time cannot distort the measurement.
  auto start = std::chrono::steady_clock::now();
  auto r = RunHeadless(home.path, {"--frames", "4", "--shots", shots.path.string(), "--shot-frames",
                                   "1-10000000,20000000-30000000,40000000-50000000,60000000-70000000"});
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(r.status, 0) << r.err;
  // The ranges name about 40 million frames. The generous limit leaves room for starting the
  // player while catching work that grows with their size.
  EXPECT_LT(seconds, 2.0);
  // Four frames run, numbered 0 to 3. The first range starts at 1, so frame 0 gets no picture and
  // 1, 2 and 3 do.
  EXPECT_FALSE(fs::exists(shots / "000000.png"));
  for (const char* name : {"000001.png", "000002.png", "000003.png"})
    EXPECT_TRUE(fs::exists(shots / name)) << name;
}
