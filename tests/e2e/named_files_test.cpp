// SPDX-License-Identifier: MIT
// A game made on Windows names its tune with "\" and in another letter case
// than the file on disk: the tune still opens and keeps its length.
#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/session.h"

using namespace lvtest;

namespace {

// Passes of a stage that restarted the tune (a tune of length 0 restarts in
// every frame).
int Restarts(const SessionResult& r) {
  int n = 0;
  for (const auto& t : r.trace)
    for (const auto& c : t["mci"].items) n += c.text == "seek MIDIFILE to 0";
  return n;
}

}  // namespace

TEST(NamedFiles, TuneNamedWithBackslashAndOtherCaseOpens) {
  struct Case {
    std::string music;
    bool opens;  // else its length reads 0 and every play frame restarts it
  } cases[] = {{"Music\\SCALE.MID", true}, {"music/scale.mid", true}, {"Music\\nothere.mid", false}};
  for (const auto& c : cases) {
    TempDir home, dir;
    WriteDefaultSettings(home.path);
    std::filesystem::create_directories(dir / "music");
    std::filesystem::copy_file(DataDir() / "midi" / "test-c-major-scale.mid", dir / "music" / "scale.mid");
    GameSpec spec;
    spec.rows = {Cells({0, 0, 0}), Cells({0, 1, 0}), Cells({2, 2, 2})};
    spec.music = c.music;
    auto game = WriteGame(dir.path, spec);
    auto r = RunHeadless(home.path, {"--frames", "20", game.string()}, "105 Space\n106\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(r.trace.empty());
    EXPECT_EQ(r.trace.back()["scene"].Int(), 3) << c.music;
    if (c.opens)
      EXPECT_EQ(Restarts(r), 1) << c.music << "\n" << r.err;  // the stage start's seek alone
    else
      EXPECT_GT(Restarts(r), 10) << c.music;
  }
}
