// SPDX-License-Identifier: MIT
// The bundled games are made by tools/make_assets.py; the committed files must
// be exactly what a fresh run of it writes, and their sheets must keep the
// sprite convention the masked drawing relies on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>
#include <string>

#include "media/music/midi.h"
#include "media/pictures/picture.h"
#include "support/paths.h"
#include "support/session.h"

namespace fs = std::filesystem;

namespace {

const char* const kGames[] = {"demo", "sky", "skin"};

std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> FileNames(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

fs::path Games() { return fs::path(lvtest::SourceDir()) / "games"; }

}  // namespace

TEST(AssetsTest, RegeneratingGivesTheCommittedBytes) {
  if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  lvtest::TempDir out;
  std::string cmd = "python3 '";
  cmd += lvtest::SourceDir();
  cmd += "/tools/make_assets.py' --out '";
  cmd += out.path.string();
  cmd += "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  for (const char* game : kGames) {
    SCOPED_TRACE(game);
    const fs::path made = out.path / game, kept = Games() / game;
    ASSERT_TRUE(fs::is_directory(kept));
    auto keptNames = FileNames(kept);
    keptNames.erase("win.txt");  // the winning input script is written by hand, not by the generator
    EXPECT_EQ(FileNames(made), keptNames);
    for (const auto& name : FileNames(made)) {
      if (!fs::exists(kept / name)) continue;
      EXPECT_TRUE(Bytes(made / name) == Bytes(kept / name)) << name << " differs from a fresh run";
    }
  }
}

// A sprite pixel that is not black where its mask is white would tint the
// scene behind every actor; masks themselves are pure black and white.
TEST(AssetsTest, SpritesAreBlackWhereTheirMasksLetTheSceneThrough) {
  for (const char* game : kGames) {
    SCOPED_TRACE(game);
    const lv::Surface sheet = lv::ReadPicture((Games() / game / "sheet.bmp").string()).value();
    ASSERT_GE(sheet.Width(), 11 * 32);
    ASSERT_GE(sheet.Height(), 64);
    int opaque = 0;
    for (int cell = 0; cell <= 10; ++cell) {
      for (int y = 0; y < 32; ++y) {
        for (int x = cell * 32; x < cell * 32 + 32; ++x) {
          const lv::Color mask = sheet.Get(x, 32 + y), sprite = sheet.Get(x, y);
          ASSERT_TRUE(mask == 0 || mask == 0xFFFFFF) << "cell " << cell << " at " << x << "," << y;
          if (mask == 0xFFFFFF) {
            ASSERT_EQ(sprite, 0u) << "cell " << cell << " at " << x << "," << y;
          } else {
            ++opaque;
          }
        }
      }
    }
    EXPECT_GT(opaque, 11 * 200) << "every actor should cover a good part of its cell";
  }
}

// Each tune: a format 1 file that reads without damage, plays for at least
// 45 seconds, changes its tempo, and has drums on channel 10 besides at
// least two other voices.
TEST(AssetsTest, TunesAreWholeSongsWithDrumsAndATempoChange) {
  for (const char* game : kGames) {
    SCOPED_TRACE(game);
    lv::Result<lv::MidiSong> read = lv::ParseMidi(Bytes(Games() / game / "tune.mid"));
    ASSERT_TRUE(read) << read.ErrorText();
    const lv::MidiSong& song = read.value();
    EXPECT_EQ(song.format, 1);
    EXPECT_EQ(song.damage, "");
    EXPECT_GE(song.tempoChanges, 2);
    EXPECT_GE(song.LengthMs(), 45000);
    std::set<int> voiced;
    for (const auto& e : song.events) {
      if ((e.status & 0xF0) == 0x90 && e.data2 > 0) voiced.insert(e.status & 0x0F);
    }
    EXPECT_TRUE(voiced.count(9)) << "no drums on channel 10";
    EXPECT_GE(voiced.size(), 3u);
  }
}

// The bundled games load as the player starts with them: the first pass
// already has a game loaded, with its enemies in the lists.
TEST(AssetsTest, EveryBundledGameLoads) {
  const std::pair<const char*, const char*> files[] = {
      {"demo", "demo.lvd"}, {"sky", "sky.lvd"}, {"skin", "skin.lvd"}};
  for (const auto& [game, file] : files) {
    SCOPED_TRACE(game);
    lvtest::TempDir home;
    lvtest::WriteDefaultSettings(home.path);
    auto run = lvtest::RunHeadless(home.path, {"--frames", "2", (Games() / game / file).string()});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_FALSE(run.trace.empty());
    const auto& first = run.trace.front();
    EXPECT_EQ(first["loaded"].Int(), 1) << run.lines.front();
    EXPECT_FALSE(first["flyers"].size() == 0);
    EXPECT_FALSE(first["walkers"].size() == 0);
    EXPECT_EQ(run.err.find("damaged"), std::string::npos) << run.err;
  }
}
