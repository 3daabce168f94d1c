// SPDX-License-Identifier: MIT
// The title menu's "Open" end to end: the headless dialog answers, a good
// game loads, a bad one changes nothing and the still-armed decide key asks
// again in the next frame.
#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/session.h"

namespace {

using lvtest::Cells;

TEST(OpenSession, OpenLoadsTheAnsweredGamesAndAFailedLoadAsksAgain) {
  lvtest::TempDir dir;
  const auto home = dir / "home";
  lvtest::WriteDefaultSettings(home);
  lvtest::GameSpec a;
  a.rows = {Cells({1, 4, 2})};
  lvtest::GameSpec b = a;
  b.rows = {Cells(std::vector<int>(51, 4))};  // one flyer too many
  lvtest::GameSpec c = a;
  c.rows = {Cells({1, 4, 4, 2})};
  const auto pa = lvtest::WriteGame(dir / "a", a), pb = lvtest::WriteGame(dir / "b", b),
             pc = lvtest::WriteGame(dir / "c", c);

  // Cursor down twice to "Open", then the decide key; the load puts the
  // cursor on "Start", so the same again.
  const std::string script =
      "0\n20 Down\n24\n40 Down\n44\n60 Space\n64\n"
      "100 Down\n104\n120 Down\n124\n140 Space\n144\n";
  auto r = lvtest::RunHeadless(home,
                               {"--frames", "200", "--answer-open", pa.string(), "--answer-open", pb.string(),
                                "--answer-open", pc.string()},
                               script);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.trace.size(), 200u);

  int firstLoad = -1, failed = -1, secondLoad = -1;
  for (size_t i = 0; i < r.trace.size(); ++i) {
    const auto& t = r.trace[i];
    const size_t flyers = t["flyers"].size();
    if (firstLoad < 0 && t["loaded"].Int() == 1) firstLoad = static_cast<int>(i);
    if (failed < 0 && t.Has("fail")) failed = static_cast<int>(i);
    if (secondLoad < 0 && flyers == 2) secondLoad = static_cast<int>(i);
  }
  ASSERT_GE(firstLoad, 0) << r.err;
  EXPECT_EQ(r.trace[static_cast<size_t>(firstLoad)]["flyers"].size(), 1u);
  EXPECT_EQ(r.trace[static_cast<size_t>(firstLoad)]["cursor"].Int(), 0);
  ASSERT_GT(failed, firstLoad) << r.err;
  // The failed load changed nothing: game A is still there.
  EXPECT_EQ(r.trace[static_cast<size_t>(failed)]["flyers"].size(), 1u);
  EXPECT_EQ(r.trace[static_cast<size_t>(failed)]["loaded"].Int(), 1);
  // The next frame asks again and loads game C.
  EXPECT_EQ(secondLoad, failed + 1) << r.err;
  EXPECT_NE(r.err.find("leapvista: " + pb.string() + ":2: cell 51: more than 50 flyers\n"), std::string::npos)
      << r.err;
}

}  // namespace
