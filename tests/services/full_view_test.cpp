// SPDX-License-Identifier: MIT
// --full-view from the command line: the same frames as the bounded view
// buffer, and a level too large for a full-size buffer refused with one line
// and status 2, whether it comes from the command line or through Open.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/fixtures.h"
#include "support/paths.h"
#include "support/session.h"

namespace {

using lvtest::Cells;

// 600 x 500 cells: 19200 x 16000 pixels, past the 2^28 of a full-size
// view buffer; the bounded one plays it.
lvtest::GameSpec Huge() {
  lvtest::GameSpec g;
  std::vector<int> row(600, 0);
  for (int r = 0; r < 500; ++r) g.rows.push_back(Cells(row));
  std::vector<int> start(600, 0);
  start[2] = 1;
  g.rows[250] = Cells(start);
  return g;
}

int Lines(const std::string& err) {
  int n = 0;
  for (char c : err) n += c == '\n';
  return n;
}

}  // namespace

TEST(FullView, ALevelTooLargeIsRefusedWithOneLineAndStatusTwo) {
  lvtest::TempDir dir;
  const auto huge = lvtest::WriteGame(dir / "huge", Huge());
  lvtest::GameSpec small;
  small.rows = {Cells({1, 0, 0, 2})};
  const auto tiny = lvtest::WriteGame(dir / "small", small);
  const std::string line =
      "leapvista: --full-view: a level of 19200 x 16000 pixels is too large for the full-size view buffer (at most "
      "268435456 pixels, 1 GiB)\n";
  // Down twice to "Open", then the decide key.
  const std::string open = "0\n20 Down\n24\n40 Down\n44\n60 Space\n64\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string script;
    int status;
  };
  const Case cases[] = {
      {"command line", {"--full-view", "--frames", "50", huge.string()}, "", 2},
      {"through Open", {"--full-view", "--frames", "200", "--answer-open", huge.string()}, open, 2},
      {"bounded view", {"--frames", "50", huge.string()}, "", 0},
      {"small level", {"--full-view", "--frames", "50", tiny.string()}, "", 0},
  };
  for (const Case& c : cases) {
    lvtest::TempDir home;
    lvtest::WriteDefaultSettings(home.path);
    auto r = lvtest::RunHeadless(home.path, c.args, c.script);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    if (c.status == 2) {
      EXPECT_EQ(r.err, line) << c.name;
      EXPECT_EQ(Lines(r.err), 1) << c.name;
    } else {
      EXPECT_EQ(r.err, "") << c.name;
    }
  }
}

// The option itself: the demo won by its script, every frame shot, with and
// without --full-view: the same pictures, byte for byte.
TEST(FullView, TheDemoShowsTheSameFramesWithAndWithoutIt) {
  const std::filesystem::path source = lvtest::SourceDir();
  const std::string script = lvtest::ReadText(source / "games/demo/win.txt");
  std::string shots[2];
  lvtest::TempDir dirs[2];
  for (int i = 0; i < 2; ++i) {
    lvtest::TempDir home;
    lvtest::WriteDefaultSettings(home.path);
    std::vector<std::string> args = {"--seed", "1", "--frames", "1500", "--shots", dirs[i].path.string(),
                                     "--shot-frames", "0-1600"};
    if (i) args.push_back("--full-view");
    args.push_back((source / "games/demo/demo.lvd").string());
    auto r = lvtest::RunHeadless(home.path, args, script);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  int compared = 0;
  for (const auto& e : std::filesystem::directory_iterator(dirs[0].path)) {
    const auto other = dirs[1].path / e.path().filename();
    ASSERT_TRUE(std::filesystem::exists(other)) << other;
    ++compared;
    ASSERT_EQ(lvtest::ReadText(e.path()), lvtest::ReadText(other)) << e.path().filename();
  }
  EXPECT_GT(compared, 1300);
}
