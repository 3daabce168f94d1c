// SPDX-License-Identifier: MIT
// A recorded session replays to the same trace, byte for byte.
#include <gtest/gtest.h>

#include "support/session.h"

using namespace lvtest;

// The recording goes back in as the second run's input script. The traces match only if key
// presses, releases (a frame number alone, such as 7) and the focus events all survive the round
// trip.
TEST(Record, HeadlessRecordingReplaysToTheSameTrace) {
  TempDir home1, work;  // one home: its path is in the trace's wave paths
  const auto& home2 = home1;
  auto rec = work / "rec.txt";
  const std::string script = "3 Down\n7\n9 Up Down\n12 Space\n15\n18 !unfocus\n21 !focus Space\n24\n";
  auto first = RunHeadless(home1.path, {"--frames", "40", "--seed", "99", "--record", rec.string()}, script);
  ASSERT_EQ(first.status, 0) << first.err;
  std::string recorded = ReadText(rec);
  EXPECT_EQ(recorded.rfind("# leapvista recording\n# seed 99\n# settings", 0), 0u) << recorded;
  auto replay = RunHeadless(home2.path, {"--frames", "40", "--seed", "99"}, recorded);
  ASSERT_EQ(replay.status, 0) << replay.err;
  EXPECT_EQ(first.lines, replay.lines);
}

// The replay gets no --frames, so it is the recorded close at frame 2 that ends it, after the
// lines of frames 0 and 1.
TEST(Record, TheRecordingNamesTheClockSeedWhenNoneIsGiven) {
  TempDir home1, work;
  const auto& home2 = home1;
  auto rec = work / "rec.txt";
  auto first = RunHeadless(home1.path, {"--frames", "5", "--record", rec.string()}, "2 !close\n");
  std::string recorded = ReadText(rec);
  const std::string head = "# leapvista recording\n# seed ";
  ASSERT_EQ(recorded.rfind(head, 0), 0u) << recorded;
  EXPECT_NE(recorded.find("2 !close"), std::string::npos) << recorded;
  // The seed is the text from the end of the fixed header up to the next line break, passed on as
  // it stands.
  std::string seed = recorded.substr(head.size(), recorded.find('\n', head.size()) - head.size());
  auto replay = RunHeadless(home2.path, {"--seed", seed}, recorded);
  EXPECT_EQ(first.lines, replay.lines);
  EXPECT_EQ(replay.trace.size(), 2u);
}
