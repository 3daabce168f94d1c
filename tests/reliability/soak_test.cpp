// SPDX-License-Identifier: MIT
// Soak: whole headless sessions driven by random keys through every scene
// of the bundled games and of maps at the limits. Whatever the keys do, the
// program must end normally, every pass must write its trace line, and no
// save file may be left half written.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "support/paths.h"
#include "support/session.h"
#include "support/soak.h"

using namespace lvtest;

namespace {

constexpr int64_t kFramesPerGame = 6250;   // eight games: 50,000 frames
constexpr int64_t kFramesPerSession = 2500;

struct Tally {
  int64_t frames = 0;
  std::set<long long> scenes;
  std::map<std::string, int> failures;  // caught by the failure model
};

// Runs sessions on one game until its frames are used up; a session that
// chose "Exit" ends early and the next one starts with a new seed.
Tally Soak(const std::filesystem::path& game, uint32_t seed) {
  Tally t;
  TempDir home;
  WriteDefaultSettings(home.path);
  while (t.frames < kFramesPerGame) {
    int64_t frames = std::min(kFramesPerSession, kFramesPerGame - t.frames);
    std::string script = soak::RandomScript(seed, 100, frames);
    auto r = RunHeadless(home.path, {"--seed", std::to_string(seed), "--frames", std::to_string(frames), game.string()},
                         script);
    EXPECT_EQ(r.status, 0) << game << " seed " << seed << "\n" << r.err;
    EXPECT_LE(static_cast<int64_t>(r.trace.size()), frames) << game << " seed " << seed;
    if (r.status != 0 || r.trace.empty()) return t;
    for (size_t i = 0; i < r.trace.size(); ++i) {
      const Json& line = r.trace[i];
      EXPECT_EQ(line["f"].Int(), 100 + static_cast<long long>(i)) << game << " seed " << seed;
      long long scene = line["scene"].Int();
      EXPECT_TRUE(scene >= 1 && scene <= 11) << game << " seed " << seed << " pass " << i << ": " << scene;
      t.scenes.insert(scene);
      if (line.Has("fail")) ++t.failures[line["fail"].text];
    }
    // Every save left behind is whole: 16 bytes plus the title.
    for (const auto& e : std::filesystem::directory_iterator(home.path))
      if (e.path().extension() == ".sav") {
        auto size = std::filesystem::file_size(e.path());
        EXPECT_GE(size, 16u) << e.path();
        EXPECT_LT(size, 16u + 256u) << e.path();
      } else {
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << "left over: " << e.path();
      }
    t.frames += static_cast<int64_t>(r.trace.size());
    ++seed;
  }
  return t;
}

std::string Describe(const Tally& t) {
  std::string out = "scenes:";
  for (auto s : t.scenes) {
    out += ' ';
    out += std::to_string(s);
  }
  for (const auto& [why, n] : t.failures) {
    out += "\n  ";
    out += std::to_string(n);
    out += " x ";
    out += why;
  }
  return out;
}

}  // namespace

// The eight games run in four parts that ctest can run side by side: part k
// takes games k and k + 4, each pair reaching every scene the whole run must.
constexpr size_t kParts = 4;

class SoakParts : public testing::TestWithParam<size_t> {};

TEST_P(SoakParts, RandomKeysThroughEveryGameAndHostileMap) {
  TempDir maps;
  auto games = soak::SoakGames(maps.path, lvtest::SourceDir());
  std::set<long long> seen;
  int64_t total = 0, expected = 0;
  for (size_t index = GetParam(); index < games.size(); index += kParts) {
    const auto& game = games[index];
    Tally t = Soak(game, 1000 + 100 * static_cast<uint32_t>(index));
    total += t.frames;
    expected += kFramesPerGame;
    seen.insert(t.scenes.begin(), t.scenes.end());
    std::printf("%s: %lld frames, %s\n", game.filename().c_str(), static_cast<long long>(t.frames),
                Describe(t).c_str());
    // Keys reach the menu and the stage in every game.
    EXPECT_TRUE(t.scenes.count(1) && t.scenes.count(3)) << game << "\n" << Describe(t);
  }
  EXPECT_EQ(total, expected);
  EXPECT_GT(expected, 0);
  // Over these games the random keys visit the option menu, the pause panel
  // and the end-of-stage scenes too.
  for (long long scene : {2, 10})
    EXPECT_TRUE(seen.count(scene)) << "scene " << scene << " never visited";
  EXPECT_TRUE(seen.count(4) || seen.count(5) || seen.count(6)) << "no stage ever ended";
}

INSTANTIATE_TEST_SUITE_P(Soak, SoakParts, testing::Range<size_t>(0, kParts));
