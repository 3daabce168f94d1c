// SPDX-License-Identifier: MIT
// The memory-bounded level image and view window against plain surfaces
// that store every pixel of the level: the same frames, pixel for pixel.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>

#include "app/trace.h"
#include "headless/headless.h"
#include "media/music/silent_audio.h"
#include "media/text/freetype/text_freetype.h"
#include "services/draw.h"
#include "loop/main_loop.h"
#include "support/draw_game.h"
#include "support/fixtures.h"
#include "support/paths.h"
#include "support/session.h"
#include "support/soak.h"

namespace {

using lv::Game;

std::vector<std::vector<int>> Level(int cols, int rows) {
  std::vector<std::vector<int>> m(rows, std::vector<int>(cols, 0));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      if (r == 0 || c == 0 || r == rows - 1 || c == cols - 1) m[r][c] = 2;
      else if ((r * 7 + c * 3) % 5 == 0) m[r][c] = 7 + (r + c) % 12;  // decorations
      else if ((r + c) % 9 == 0) m[r][c] = 3;
    }
  m[rows / 2][cols / 2] = 6;
  return m;
}

void MenuFrame(Game& g, int frame) {
  lv::GameState& s = g.state;
  lv::BeginMenuView(g);
  const int shift = frame % 32;
  for (int r = -1; r <= 7; ++r)
    for (int c = -1; c <= 7; ++c)
      lv::BitBlt(g.form.Picture1, 32 * c + shift, 32 * r + shift, 32, 32, g.form.Picture4, 32, 0, lv::RasterOp::SrcCopy);
  lv::DrawSkinPart(g, 3);
  lv::DrawCircle(g.form.Picture1, 80, 130 + 20 * (frame % 5), 5, static_cast<lv::Color>(s.Colors[6]));
  lv::PrintOutlined(g, 100, 120, 14, s.Colors[1], s.Colors[2], "Start");
  lv::PrintOutlined(g, 100, 140, 14, s.Colors[1], s.Colors[3], "Load");
  lv::PrintOutlined(g, 40, 60, 18, s.Colors[1], s.Colors[2], "ゲームの題名");
  lv::PresentMenu(g);
}

void PlayFrame(Game& g, int frame, int width, int height) {
  lv::GameState& s = g.state;
  // The hero sweeps from beyond the top-left corner to beyond the
  // bottom-right one, so the view square crosses every edge.
  s.PlayerX = static_cast<int16_t>(-60 + (width + 120) * frame / 40);
  s.PlayerY = static_cast<int16_t>(-40 + (height + 80) * frame / 40);
  s.PlayerFrame = static_cast<uint8_t>(frame % 7);
  for (int i = 0; i <= s.LastWalker; ++i) {
    s.WalkerX[i] = static_cast<int16_t>((i * 37 + frame * 5) % (width + 64) - 32);
    s.WalkerY[i] = static_cast<int16_t>((i * 53) % height);
    s.WalkerFacing[i] = static_cast<uint8_t>((i + frame / 4) % 2);
    s.WalkerState[i] = static_cast<int16_t>((i + frame) % 7 == 0 ? 2 : (i % 5 == 4 ? 0 : 1));
  }
  for (int i = 0; i <= s.LastFlyer; ++i) {
    s.FlyerX[i] = static_cast<int16_t>((i * 71 + frame * 3) % width);
    s.FlyerY[i] = static_cast<int16_t>((i * 29 + frame * 7) % (height + 32) - 16);
    s.FlyerAlive[i] = static_cast<int16_t>((i + frame / 6) % 4 != 0);
  }
  lv::RefreshView(g);
  lv::DrawActors(g);
  lv::PrintOutlined(g, static_cast<int16_t>(s.PlayerX - 36), static_cast<int16_t>(s.PlayerY - 91), 16, s.Colors[1],
                    s.Colors[2], std::to_string(1000 - frame));
  if (frame % 3 == 0) {
    // A panel like the pause scene's, reaching 20 pixels past the view.
    lv::FillBox(g.form.Picture1, s.PlayerX - 96, s.PlayerY + 44, s.PlayerX + 148, s.PlayerY + 104,
                static_cast<lv::Color>(s.Colors[0]));
    lv::PrintOutlined(g, static_cast<int16_t>(s.PlayerX - 76), static_cast<int16_t>(s.PlayerY + 54), 14, s.Colors[1],
                      s.Colors[2], "PauseKey : Resume");
  }
  lv::PresentFollow(g);
}

struct Pair {
  Pair(int cols, int rows) : width(32 * cols), height(32 * rows) {
    for (int i = 0; i < 2; ++i) {
      Game& g = *(i ? ref.game : bounded.game);
      lvtest::LoadMap(g, Level(cols, rows), i == 1);
      lv::BitBlt(g.form.Picture4, 32, 0, 32, 32, g.form.Picture3, 352, 0, lv::RasterOp::SrcCopy);
      lv::SkinPart p;
      p.SrcX = 400;
      p.SrcY = 10;
      p.DstX = 150;
      p.DstY = 20;
      p.Width = 60;
      p.Height = 30;
      g.state.SkinParts[3] = p;
      g.state.LastWalker = 11;
      g.state.LastFlyer = 6;
    }
  }
  lvtest::DrawGame bounded{true}, ref{true};
  int width, height;

  // The first frame whose presented pixels differ, or -1.
  void Compare(int frame) {
    const lv::Surface& a = bounded.f().Client;
    const lv::Surface& b = ref.f().Client;
    for (int y = 0; y < 224; ++y)
      for (int x = 0; x < 224; ++x)
        ASSERT_EQ(a.Get(x, y), b.Get(x, y)) << "frame " << frame << " at " << x << "," << y;
  }
};

}  // namespace

TEST(DrawEquivalence, BoundedAndFullSizeSurfacesPresentTheSameFrames) {
  Pair p(12, 9);
  int frame = 0;
  auto menus = [&](int n) {
    for (int i = 0; i < n; ++i, ++frame) {
      MenuFrame(*p.bounded.game, frame);
      MenuFrame(*p.ref.game, frame);
      p.Compare(frame);
    }
  };
  auto play = [&](int from, int to) {
    for (int k = from; k <= to; ++k, ++frame) {
      PlayFrame(*p.bounded.game, k, p.width, p.height);
      PlayFrame(*p.ref.game, k, p.width, p.height);
      p.Compare(frame);
    }
  };
  menus(3);
  play(0, 40);
  menus(2);
  play(10, 30);
}

TEST(DrawEquivalence, SmallLevelPlaysTheSameFramesWithBlackBeyondIt) {
  Pair p(5, 4);
  for (int k = 0; k <= 40; ++k) {
    PlayFrame(*p.bounded.game, k, p.width, p.height);
    PlayFrame(*p.ref.game, k, p.width, p.height);
    p.Compare(k);
  }
  // The last corner lies beyond the level: the whole window is black but
  // for what overlaps the level.
  EXPECT_EQ(p.bounded.f().Client.Get(223, 223), 0u);
}

// Whole headless sessions, random keys through every scene, once with the
// tiled view buffer and once with the full-size reference: every presented
// frame must match.
namespace {

struct Recorded {
  std::vector<uint64_t> frames;  // hash of each presented client
  std::vector<long> evicted;     // tiles dropped so far, per pass
  std::vector<int> scenes;
  std::vector<int> widths;       // the loaded level's width, per pass
  std::vector<int> heroX;
  lv::TiledView::TileCounts tiles;  // at the end
};

class Capture : public lv::SessionObserver {
 public:
  explicit Capture(Recorded& r) : r_(r) {}
  void BeginPass(Game& game) override {
    SessionObserver::BeginPass(game);
    game.form.clientReadLater = true;  // this observer reads it
  }
  void EndPass(Game& game, int call, const std::optional<std::string>& failure) override {
    SessionObserver::EndPass(game, call, failure);
    uint64_t h = 1469598103934665603ull;
    std::vector<lv::Color> row(224);
    for (int y = 0; y < 224; ++y) {
      game.form.Client.ReadRow(0, y, 224, row.data());
      for (lv::Color c : row) h = (h ^ c) * 1099511628211ull;
    }
    r_.frames.push_back(h);
    const lv::TiledView* view = game.form.Picture1.As<lv::TiledView>();
    r_.evicted.push_back(view ? view->EvictedTiles() : 0);
    r_.scenes.push_back(game.state.Scene);
    r_.widths.push_back(game.form.Picture1->Width());
    r_.heroX.push_back(game.state.PlayerX);
    r_.tiles = view ? view->TileStats() : lv::TiledView::TileCounts{};
  }

 private:
  Recorded& r_;
};

// The view buffer's two memory bounds, small in the sessions built to evict.
struct Budgets {
  size_t tiles = size_t{24} << 20, packed = size_t{6} << 20;
};

Recorded Session(const std::filesystem::path& game, const std::vector<std::string>& opens, bool fullSize,
                 uint32_t seed, int64_t frames, const std::string& script = "", Budgets budgets = {}) {
  lvtest::TempDir home;
  lvtest::WriteDefaultSettings(home.path);
  Recorded out;
  lv::Platform platform;
  lv::HeadlessConfig config;
  config.script = lv::InputScript::Parse(script.empty() ? lvtest::soak::RandomScript(seed, 100, frames) : script, "keys");
  config.openAnswers.assign(opens.begin(), opens.end());
  platform.audio = std::make_unique<lv::SilentAudio>();
  Capture observer(out);
  observer.headless = lv::InstallHeadless(platform, std::move(config));
  if (auto font = lv::FreeTypeText::FromFontconfig()) platform.text = std::move(font.value().text);
  Game g(platform);
  g.env.home = home.path;
  g.env.headless = true;
  g.form.fullSizeLevel = fullSize;
  g.form.viewTileBytes = budgets.tiles;
  g.form.viewPackedBytes = budgets.packed;
  lv::MainOptions mo;
  mo.commandLine = game.string();
  mo.seed = seed;
  mo.frames = frames;
  mo.observer = &observer;
  lv::Main(g, mo);
  return out;
}

}  // namespace

TEST(DrawEquivalence, WholeRandomSessionsPresentWhatTheFullSizeLayoutPresents) {
  lvtest::TempDir maps;
  const std::filesystem::path source = lvtest::SourceDir();
  std::vector<std::filesystem::path> games = {source / "games/demo/demo.lvd", source / "games/sky/sky.lvd",
                                              source / "games/skin/skin.lvd"};
  for (const auto& m : lvtest::soak::HostileMaps())
    if (m.name == "wide" || m.name == "one") games.push_back(lvtest::soak::WriteMap(maps.path, source, m));
  std::set<int> scenes;
  std::set<std::pair<int, int>> changes;  // scene to scene
  int sizesSeen = 0;
  uint32_t seed = 7;
  for (size_t i = 0; i < games.size(); ++i) {
    // The open dialog answers with the other games, so a level of another
    // size comes in mid-session.
    std::vector<std::string> opens;
    for (size_t k = 1; k < games.size(); ++k) opens.push_back(games[(i + k) % games.size()].string());
    for (int round = 0; round < 2; ++round, ++seed) {
      Recorded tiled = Session(games[i], opens, false, seed, 1500);
      Recorded full = Session(games[i], opens, true, seed, 1500);
      ASSERT_EQ(tiled.frames.size(), full.frames.size()) << games[i];
      ASSERT_EQ(tiled.scenes, full.scenes) << games[i];
      std::set<int> widths(tiled.widths.begin(), tiled.widths.end());
      sizesSeen = std::max(sizesSeen, static_cast<int>(widths.size()));
      for (size_t f = 0; f < tiled.frames.size(); ++f) {
        scenes.insert(tiled.scenes[f]);
        if (f) changes.insert({tiled.scenes[f - 1], tiled.scenes[f]});
        ASSERT_EQ(tiled.frames[f], full.frames[f])
            << games[i] << " seed " << seed << " pass " << f << " scene " << tiled.scenes[f];
      }
    }
  }
  for (int scene : {1, 2, 3, 10}) EXPECT_TRUE(scenes.count(scene)) << "scene " << scene << " never visited";
  std::string seen;
  for (auto [a, b] : changes) {
    seen += ' ';
    seen += std::to_string(a);
    seen += '>';
    seen += std::to_string(b);
  }
  std::printf("scene changes:%s\n", seen.c_str());
  EXPECT_GE(sizesSeen, 2) << "no second game opened";
}

TEST(DrawEquivalence, MenuChoicesOnALevelWithItsGoalFarFromItsStart) {
  // A level with its goal far from its start, played by a script through
  // the menus' choices: ReStart and Load from the end-of-stage menu, Load
  // from the title after play.
  lvtest::TempDir far;
  lvtest::GameSpec spec;
  {
    std::vector<int> wall(60, 2), inside(60, 0);
    inside.front() = inside.back() = 2;
    std::vector<int> floor = inside;
    floor[4] = 1;
    floor[56] = 6;
    // A ledge above the start with walkers pacing on it: while the hero is
    // away they are drawn outside the view, and their trail shows when a
    // menu choice brings him back.
    std::vector<int> ledge = inside, walkers = inside;
    for (int c = 1; c <= 12; ++c) ledge[c] = 2;
    walkers[3] = walkers[8] = 5;
    spec.rows.push_back(lvtest::Cells(wall));
    for (int r = 1; r < 12; ++r) spec.rows.push_back(lvtest::Cells(r == 9 ? walkers : r == 10 ? ledge : inside));
    spec.rows.push_back(lvtest::Cells(floor));
    spec.rows.push_back(lvtest::Cells(wall));
    spec.timeLimit = 400;
  }
  const auto farGame = lvtest::WriteGame(far.path, spec);
  // Save on the way, let the time run out, Load from the end-of-stage menu;
  // time up again, ReStart; time up, Return Main, Load from the title.
  const std::string script =
      "0\n101 Space\n102\n103 Right\n200 Right R\n201 Right\n260\n560 Down\n561\n565 Space\n566\n600 Right\n"
      "700\n910 Up\n911\n920 Space\n921\n1360 Down\n1361\n1365 Down\n1366\n1370 Space\n1371\n1380 Down\n"
      "1381\n1385 Space\n1386\n1400 Right\n";
  Recorded tiled = Session(farGame, {}, false, 3, 1400, script);
  Recorded full = Session(farGame, {}, true, 3, 1400, script);
  ASSERT_EQ(tiled.scenes, full.scenes);
  std::string order;
  for (size_t f = 0; f < tiled.frames.size(); ++f) {
    if (!f || tiled.scenes[f] != tiled.scenes[f - 1]) {
      order += ' ';
      order += std::to_string(tiled.scenes[f]);
    }
    EXPECT_EQ(tiled.frames[f], full.frames[f]) << "far goal, pass " << f << " scene " << tiled.scenes[f];
  }
  EXPECT_EQ(order, " 1 3 5 8 3 5 8 3 5 8 1 3");
}

// A long level, the hero walking to its far end and dying there, with the
// view buffer's bounds small enough that most tiles leave memory on the way
// (packed, then spilled too): the ReStart and Load frames back at the start
// must show the trails left there, as the full-size layout does.
TEST(DrawEquivalence, SessionsBuiltToEvictPresentWhatTheFullSizeLayoutPresents) {
  struct Case {
    const char* name;
    int cols;
    Budgets budgets;
    bool spills;
    const char* choice;  // in the menu after the miss
    const char* order;   // the scenes
  };
  const Case cases[] = {
      {"ReStart, packed", 400, {size_t{1} << 20, size_t{64} << 20}, false, "Space", " 1 3 6 9 3"},
      {"Load, spilled", 700, {size_t{1} << 20, size_t{1} << 18}, true, "Down", " 1 3 6 9 3"},
  };
  for (const Case& c : cases) {
    lvtest::TempDir dir;
    lvtest::GameSpec spec;
    std::vector<int> wall(c.cols, 2), inside(c.cols, 0);
    inside.front() = inside.back() = 2;
    std::vector<int> floor = inside, ledge = inside, walkers = inside, sky = inside;
    floor[4] = 1;
    floor[c.cols - 4] = 3;  // the end of the walk
    // Walkers pacing on a ledge by the start, drawn outside the view while
    // the hero is away; flyers all along the sky.
    for (int col = 1; col <= 12; ++col) ledge[col] = 2;
    walkers[3] = walkers[8] = 5;
    for (int col = 20; col < c.cols - 20; col += 60) sky[col] = 4;
    spec.rows.push_back(lvtest::Cells(wall));
    for (int r = 1; r < 12; ++r)
      spec.rows.push_back(lvtest::Cells(r == 2 ? sky : r == 9 ? walkers : r == 10 ? ledge : inside));
    spec.rows.push_back(lvtest::Cells(floor));
    spec.rows.push_back(lvtest::Cells(wall));
    spec.timeLimit = 9000;
    const auto path = lvtest::WriteGame(dir.path, spec);
    // Right from frame 103 at 4 pixels a frame, a save (R) on the way; the
    // menu after the miss answers from its 31st frame.
    const int missed = 103 + (32 * (c.cols - 5) - 128) / 4;
    const int menu = missed + 60;
    std::string script = "0\n101 Space\n102\n103 Right\n200 Right R\n201 Right\n" + std::to_string(missed + 20) + "\n";
    if (std::string(c.choice) == "Down")
      script += std::to_string(menu) + " Down\n" + std::to_string(menu + 1) + "\n" + std::to_string(menu + 5) + " Space\n" +
                std::to_string(menu + 6) + "\n";
    else
      script += std::to_string(menu) + " Space\n" + std::to_string(menu + 1) + "\n";
    const int frames = menu + 300;
    Recorded tiled = Session(path, {}, false, 5, frames, script, c.budgets);
    Recorded full = Session(path, {}, true, 5, frames, script);
    ASSERT_EQ(tiled.scenes, full.scenes) << c.name;
    std::string order;
    int farthest = 0;
    for (size_t f = 0; f < tiled.frames.size(); ++f) {
      farthest = std::max(farthest, tiled.heroX[f]);
      if (!f || tiled.scenes[f] != tiled.scenes[f - 1]) order += " " + std::to_string(tiled.scenes[f]);
      EXPECT_EQ(tiled.frames[f], full.frames[f]) << c.name << " pass " << f << " scene " << tiled.scenes[f];
    }
    EXPECT_EQ(order, c.order) << c.name;
    EXPECT_GT(farthest, 32 * (c.cols - 6)) << c.name;
    EXPECT_LT(tiled.heroX.back(), 32 * 20) << c.name << ": back at the start";
    EXPECT_GT(tiled.tiles.packed + tiled.tiles.spilled, 300) << c.name;
    EXPECT_EQ(tiled.tiles.spilled > 0, c.spills) << c.name;
    std::printf("%s: dropped %ld, packed %ld (peak %zu bytes), spilled %ld (file %zu bytes)\n", c.name,
                tiled.tiles.dropped, tiled.tiles.packed, tiled.tiles.packedBytesPeak, tiled.tiles.spilled,
                tiled.tiles.spilledBytesPeak);
  }
}
