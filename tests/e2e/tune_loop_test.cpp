// SPDX-License-Identifier: MIT
// The tune through a whole headless stage: opened at load, started with the
// stage, polled every play frame and restarted in the first frame whose
// position has reached its length (1500 ms: 60 passes of 25 ms); stopped
// and continued by the pause scene.
#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/session.h"

using namespace lvtest;

namespace {

std::vector<std::string> Mci(const Json& t) {
  std::vector<std::string> out;
  for (const auto& c : t["mci"].items) out.push_back(c.text);
  return out;
}

const Json* Frame(const SessionResult& r, long long f) {
  for (const auto& t : r.trace)
    if (t["f"].Int() == f) return &t;
  return nullptr;
}

}  // namespace

TEST(TuneLoop, OpensStartsLoopsPausesAndResumes) {
  TempDir home, dir;
  WriteDefaultSettings(home.path);
  std::filesystem::copy_file(DataDir() / "midi" / "test-track-length.mid", dir / "tune.mid");
  GameSpec spec;
  spec.rows = {Cells({0, 0, 0, 0}), Cells({0, 1, 0, 0}), Cells({2, 2, 2, 2})};
  spec.music = "tune.mid";
  spec.timeLimit = 5000;
  auto game = WriteGame(dir.path, spec);
  // Start at 106 (released decide key); pause at 200, resume at 240.
  auto r = RunHeadless(home.path, {"--frames", "200", game.string()},
                       "105 Space\n106\n200 Q\n201\n240 Q\n241\n");
  ASSERT_EQ(r.status, 0) << r.err;

  const Json* start = Frame(r, 106);
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(Mci(*start), (std::vector<std::string>{"seek MIDIFILE to 0", "play MIDIFILE notify"}));
  // Every play frame polls; the tune plays from pass 107 on and reaches
  // 1500 ms in the 60th pass after the play.
  for (long long f = 107; f < 166; ++f) {
    const Json* t = Frame(r, f);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Mci(*t), (std::vector<std::string>{"status MIDIFILE position"})) << "f " << f;
  }
  EXPECT_EQ(Mci(*Frame(r, 166)), (std::vector<std::string>{"status MIDIFILE position", "seek MIDIFILE to 0",
                                                             "play MIDIFILE notify"}));
  // The pause key stops the tune; the pause scene polls nothing; resuming
  // plays on from the kept position.
  const Json* pause = Frame(r, 200);
  ASSERT_NE(pause, nullptr);
  EXPECT_EQ((*pause)["scene"].Int(), 10);
  // The play frame goes on to its end after the pause key, poll included.
  EXPECT_EQ(Mci(*pause), (std::vector<std::string>{"stop MIDIFILE notify", "status MIDIFILE position"}));
  for (long long f = 201; f < 240; ++f) EXPECT_TRUE(Mci(*Frame(r, f)).empty()) << "f " << f;
  EXPECT_EQ(Mci(*Frame(r, 240)), (std::vector<std::string>{"play MIDIFILE notify"}));
  // Restarted at 166 and played 166..199 (34 passes, 850 ms) before the stop;
  // resumed at 240, it reaches 1500 ms 26 passes later.
  for (long long f = 241; f < 266; ++f) EXPECT_EQ(Mci(*Frame(r, f)).size(), 1u) << "f " << f;
  EXPECT_EQ(Mci(*Frame(r, 266)).size(), 3u);
}
