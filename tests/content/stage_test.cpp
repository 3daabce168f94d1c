// SPDX-License-Identifier: MIT
// Stage setup, fresh and resumed, and the save slot on disk.
#include <gtest/gtest.h>

#include "content/content_game.h"
#include "content/stage.h"

namespace {

using lvtest::Cells;
using lvtest::ContentGame;
using lvtest::GameSpec;

// Takes ints so that values above 0x7F, such as 0xFE, can stand in the list without a narrowing
// error. Appending one char at a time keeps the zero bytes, which a C string would end at.
std::string Bytes(std::initializer_list<int> v) {
  std::string out;
  for (int b : v) out += static_cast<char>(b);
  return out;
}

// Writes SaveData the way the play scene's save key does.
void Save(ContentGame& g, int x, int y, int time) {
  // Slot 0 carries the title and slots 1 to 3 the numbers. The casts give the 16-bit integers that
  // the file layout holds, so a value above 32767 would wrap here, before the writer sees it.
  g.s.SaveData[0] = g.s.GameTitle;
  g.s.SaveData[1] = static_cast<int16_t>(x);
  g.s.SaveData[2] = static_cast<int16_t>(y);
  g.s.SaveData[3] = static_cast<int16_t>(time);
  lv::WriteSaveFile(g.game);
}

TEST(SaveSlot, AFiveCharacterTitleGivesTwentyOneBytes) {
  ContentGame g;
  g.s.GameTitle = "Hello";
  Save(g, 0x0102, -2, 999);
  // The text is a tag 8, a two-byte length and its bytes; each number is a tag 2 and two bytes,
  // low byte first. That makes 4 + 5 + 3 * 4 = 21 bytes. 0x0102 becomes 02 01, -2 becomes FE FF,
  // and 999 (0x03E7) becomes E7 03.
  EXPECT_EQ(lvtest::ReadText(g.game.env.home / "Hello.sav"),
            Bytes({8, 0, 5, 0, 'H', 'e', 'l', 'l', 'o', 2, 0, 2, 1, 2, 0, 0xFE, 0xFF, 2, 0, 0xE7, 0x03}));
  EXPECT_TRUE(lv::SaveSlotExists(g.game));
}

TEST(SaveSlot, AJapaneseTitleCountsItsCodePageBytes) {
  ContentGame g;
  g.s.GameTitle = "ゲーム";
  Save(g, 1, 2, 3);
  std::string bytes = lvtest::ReadText(g.game.env.home / "ゲーム.sav");
  // Three characters take two bytes each in CP932, so 4 + 6 + 12 = 22. The length field says 6,
  // neither the 3 characters nor the 9 bytes of the UTF-8 title.
  ASSERT_EQ(bytes.size(), 22u);
  EXPECT_EQ(bytes.substr(0, 10), Bytes({8, 0, 6, 0, 0x83, 0x51, 0x81, 0x5B, 0x83, 0x80}));
}

TEST(SaveSlot, TheSlotIsAVisibleRegularFileNamedExactly) {
  ContentGame g;
  g.s.GameTitle = "Test";
  EXPECT_FALSE(lv::SaveSlotExists(g.game));
  lvtest::WriteText(g.game.env.home / "test.sav", "x");
  EXPECT_FALSE(lv::SaveSlotExists(g.game));  // letter case counts
  std::filesystem::create_directory(g.game.env.home / "Test.sav");
  EXPECT_FALSE(lv::SaveSlotExists(g.game));  // a folder is no slot
}

TEST(SaveSlot, TitlesThatCannotNameAFileNeverTouchTheDisk) {
  // The explicit length 5 keeps the NUL and the x after it in the title; without it the string
  // would end at "nul" and be an ordinary name.
  for (const std::string& title : std::vector<std::string>{"a/b", "..\\up", "c:d", std::string("nul\0x", 5), "../Test"}) {
    ContentGame g;
    g.s.GameTitle = title;
    // With this folder in place "a/b" would be a writable path, so the refusal must come from the
    // title itself and not from a missing folder.
    std::filesystem::create_directories(g.game.env.home / "a");
    EXPECT_THROW(Save(g, 1, 2, 3), lv::Failure) << title;
    EXPECT_FALSE(lv::SaveSlotExists(g.game));
    EXPECT_NO_THROW(lv::DeleteSaveFile(g.game));
    EXPECT_TRUE(std::filesystem::is_empty(g.game.env.home / "a"));
    EXPECT_FALSE(std::filesystem::exists(g.dir / "Test.sav"));
    // An empty path is how a title that cannot name a file is reported here: only the write
    // throws, while the existence check answers false and the delete does nothing.
    EXPECT_EQ(lv::SaveFilePath(g.game), std::filesystem::path());
  }
}

TEST(SaveSlot, AHiddenNameIsWrittenButIsNoSlot) {
  for (std::string title : {"", ".hidden"}) {
    ContentGame g;
    g.s.GameTitle = title;
    Save(g, 1, 2, 3);
    // The title ".hidden" gives ".hidden.sav": the write succeeds, but a name with a leading dot
    // is not offered as a slot.
    EXPECT_TRUE(std::filesystem::exists(g.game.env.home / (title + ".sav")));
    EXPECT_FALSE(lv::SaveSlotExists(g.game));
  }
}

TEST(SaveSlot, WritingIntoAFolderThatCannotBeWrittenFails) {
  ContentGame g;
  g.s.GameTitle = "T";
  // This folder is never created, so the write has nowhere to go and must throw instead of losing
  // the save silently.
  g.game.env.home = g.dir / "missing";
  EXPECT_THROW(Save(g, 1, 2, 3), lv::Failure);
}

TEST(SaveSlot, AClearDeletesTheSlot) {
  ContentGame g;
  g.s.GameTitle = "Test";
  Save(g, 1, 2, 3);
  ASSERT_TRUE(lv::SaveSlotExists(g.game));
  lv::DeleteSaveFile(g.game);
  EXPECT_FALSE(lv::SaveSlotExists(g.game));
  EXPECT_FALSE(std::filesystem::exists(g.game.env.home / "Test.sav"));
}

// A loaded game with enemies, for the setup tests.
struct StageGame : ContentGame {
  // ADD_FAILURE reports a failed load without returning, because the fatal ASSERT macros cannot be
  // used in a constructor; the test body still runs afterwards.
  explicit StageGame(const std::vector<std::string>& rows, const std::string& title = "Stage") {
    GameSpec spec;
    spec.title = title;
    spec.rows = rows;
    spec.timeLimit = 777;
    s.MusicOn = lv::kOn;
    spec.music = "tune.mid";
    if (!Load(spec)) ADD_FAILURE() << err;
    // Drops what loading logged, so the tests see only the commands and boxes that StartStage
    // causes.
    platform.log.Clear();
  }
};

TEST(StartStage, AFreshStageResetsEnemiesHeroAndTime) {
  // Cells are 32 pixels wide. Code 5 places a walker, 4 a flyer and 1 the hero: walkers at x 0 and
  // 32, flyers from 64 to 224, the hero at (32, 32).
  StageGame g({Cells({5, 5, 4, 4, 4, 4, 4, 4}), Cells({0, 1, 0, 0, 0, 0, 0, 0})});
  g.game.rng.Seed(7);
  // Each value from here on differs from what a fresh stage sets, so a field that the setup forgot
  // would show.
  g.s.PlayerX = 500;
  g.s.SpeedX = 3;
  g.s.Airborne = lv::kOn;
  g.s.Walking = lv::kOn;
  g.s.Facing = 0;
  g.s.Pose = 4;
  g.s.FrameCount = 1234;
  g.s.WalkerState[0] = 0;
  lv::StartStage(g.game, 0);
  EXPECT_EQ(g.s.PlayerX, 32);
  EXPECT_EQ(g.s.PlayerY, 32);
  EXPECT_EQ(g.s.TimeLeft, 777);
  EXPECT_EQ(g.s.SpeedX, 0);
  EXPECT_EQ(g.s.SpeedY, 0);
  EXPECT_EQ(g.s.Airborne, 0);
  EXPECT_EQ(g.s.Walking, 0);
  EXPECT_EQ(g.s.Facing, 3);
  EXPECT_EQ(g.s.Pose, 0);
  EXPECT_EQ(g.s.SaveNoticeUntil, 1234);
  for (int i = 0; i <= 1; ++i) {
    EXPECT_EQ(g.s.WalkerState[i], 1);
    EXPECT_EQ(g.s.WalkerX[i], i * 32);
    EXPECT_EQ(g.s.WalkerY[i], 0);
    EXPECT_GE(g.s.WalkerSpeed[i], 1.5f);
    EXPECT_LT(g.s.WalkerSpeed[i], 3.0f);
    EXPECT_EQ(g.s.WalkerFacing[i], 1);
  }
  for (int i = 0; i <= 5; ++i) {
    EXPECT_EQ(g.s.FlyerAlive[i], 1);
    EXPECT_EQ(g.s.FlyerX[i], (i + 2) * 32);
    // The vertical speed goes with the horizontal one: 2 pairs with 3, 3 with 2, and 4 with 3.
    const int sx = g.s.FlyerSpeedX[i], sy = g.s.FlyerSpeedY[i];
    EXPECT_TRUE((sx == 2 && sy == 3) || (sx == 3 && sy == 2) || (sx == 4 && sy == 3)) << sx << "," << sy;
  }
  // The rewind must come before the play, or the tune would go on from where it stood.
  const std::vector<std::string> tune = {"seek MIDIFILE to 0", "play MIDIFILE notify"};
  EXPECT_EQ(g.platform.log.mci, tune);
}

TEST(StartStage, SpeedsComeFromTheOneGeneratorWalkersFirst) {
  StageGame g({Cells({5, 4, 5})});
  // The flyer stands between the two walkers, yet it gets the third number: draws go by kind, not
  // by cell order. An extra draw or another order would change the speeds for a given seed.
  g.game.rng.Seed(42);
  lv::Random copy;
  copy.Seed(42);
  const float r0 = copy.Next(), r1 = copy.Next(), r2 = copy.Next();
  lv::StartStage(g.game, 0);
  // Computed in double and then narrowed to float, since the comparison is exact. For a draw of
  // 0.5 the walker speed is 2.25, and the flyer's 3.5 is cut to 3.
  EXPECT_EQ(g.s.WalkerSpeed[0], static_cast<float>(r0 * 1.5 + 1.5));
  EXPECT_EQ(g.s.WalkerSpeed[1], static_cast<float>(r1 * 1.5 + 1.5));
  EXPECT_EQ(g.s.FlyerSpeedX[0], static_cast<int>(r2 * 3.0 + 2));
}

TEST(StartStage, WithoutMusicTheTuneIsNotRestarted) {
  StageGame g({Cells({1})});
  // The tune is already loaded at this point, so the setting is read when the stage starts.
  g.s.MusicOn = lv::kOff;
  lv::StartStage(g.game, 0);
  EXPECT_TRUE(g.platform.log.mci.empty());
}

// Resume windows: spawns at a given offset from the saved position.
struct WindowCase {
  int dx, dy;
  bool walkerGone, flyerGone;
};

TEST(StartStage, ResumeRemovesEnemiesStrictlyInsideTheirWindows) {
  // A walker goes when |dx| < 64 and |dy| < 32, a flyer when both are below 96. At (64, 0) the
  // walker stays and the flyer goes; at (95, 96) both stay.
  const std::vector<WindowCase> cases = {
      {63, 0, true, true},    {64, 0, false, true},   {-63, 0, true, true},  {-64, 0, false, true},
      {0, 31, true, true},    {0, 32, false, true},   {0, -31, true, true},  {0, -32, false, true},
      {95, 95, false, true},  {96, 95, false, false}, {95, 96, false, false}, {-95, -95, false, true},
      {-96, 0, false, false},
  };
  // Hero saved at (320, 320); one walker and one flyer spawn at each case's
  // offset, set directly as homes so the offsets need not be whole cells.
  for (const auto& k : cases) {
    StageGame g({Cells({1})});
    // This is the index of the last walker, not a count: 0 means one walker.
    g.s.LastWalker = 0;
    g.s.WalkerHomeX[0] = static_cast<float>(320 + k.dx);
    g.s.WalkerHomeY[0] = static_cast<float>(320 + k.dy);
    g.s.LastFlyer = 0;
    g.s.FlyerHomeX[0] = static_cast<int16_t>(320 + k.dx);
    g.s.FlyerHomeY[0] = static_cast<int16_t>(320 + k.dy);
    Save(g, 320, 320, 55);
    lv::StartStage(g.game, lv::kOn);
    EXPECT_EQ(g.s.PlayerX, 320);
    EXPECT_EQ(g.s.TimeLeft, 55);
    EXPECT_EQ(g.s.WalkerState[0], k.walkerGone ? 0 : 1) << k.dx << "," << k.dy;
    EXPECT_EQ(g.s.FlyerAlive[0], k.flyerGone ? 0 : 1) << k.dx << "," << k.dy;
    EXPECT_TRUE(g.platform.log.boxes.empty());
  }
}

TEST(StartStage, AResumeNearTheFarEdgeOfAWideLevelIsNoFailure) {
  StageGame g({Cells({1, 5})});
  // The walker is 36 pixels from the hero, inside its window. The window's far edge, 32736 + 64 =
  // 32800, is past the 16-bit limit of 32767, so the distance test must not be done in 16 bits.
  g.s.WalkerHomeX[0] = 32700.0f;
  Save(g, 32736, 0, 10);
  lv::StartStage(g.game, lv::kOn);
  EXPECT_TRUE(g.platform.log.boxes.empty());
  EXPECT_EQ(g.s.PlayerX, 32736);
  EXPECT_EQ(g.s.WalkerState[0], 0);
}

TEST(StartStage, ResumeWithoutASlotKeepsPositionAndTime) {
  StageGame g({Cells({0, 1})});
  g.s.PlayerX = 99;
  g.s.TimeLeft = 5;
  lv::StartStage(g.game, lv::kOn);
  EXPECT_EQ(g.s.PlayerX, 99);
  EXPECT_EQ(g.s.TimeLeft, 5);
  EXPECT_TRUE(g.platform.log.boxes.empty());
  // The seek and the play: a resume without a slot still starts the tune.
  EXPECT_EQ(g.platform.log.mci.size(), 2u);
}

TEST(StartStage, AnUnusableSaveShowsTheWarningAndStopsTheSetup) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string why;  // what --verbose says
  };
  const std::vector<Case> cases = {
      {"another title", Bytes({8, 0, 5, 0, 'O', 't', 'h', 'e', 'r', 2, 0, 1, 0, 2, 0, 1, 0, 2, 0, 1, 0}),
       "save file of another title"},
      {"title in another case", Bytes({8, 0, 5, 0, 's', 't', 'a', 'g', 'e', 2, 0, 1, 0, 2, 0, 1, 0, 2, 0, 1, 0}),
       "save file of another title"},
      {"short", Bytes({8, 0, 5, 0, 'S', 't', 'a', 'g', 'e', 2, 0, 1, 0, 2, 0}), "save file too short"},
      {"empty", "", "save file too short"},
      {"first value not a text", Bytes({2, 0, 5, 0, 'S', 't', 'a', 'g', 'e', 2, 0, 1, 0, 2, 0, 1, 0, 2, 0, 1, 0}),
       "save file does not begin with a text"},
      {"32-bit value", Bytes({8, 0, 5, 0, 'S', 't', 'a', 'g', 'e', 3, 0, 1, 0, 2, 0, 1, 0, 2, 0, 1, 0}),
       "save file value 1 is not a 16-bit integer"},
      {"bad code page bytes", Bytes({8, 0, 2, 0, 0x85, 0x22, 2, 0, 1, 0, 2, 0, 1, 0, 2, 0, 1, 0}),
       "text not valid in CP932 at byte 0"},
  };
  for (const auto& k : cases) {
    StageGame g({Cells({1, 5, 4})});
    g.game.env.verbose = true;
    // The full-length saves below hold 1 for x, y and time, so these values also reveal a save
    // that was applied in part before it was refused.
    g.s.PlayerX = 11;
    g.s.PlayerY = 22;
    g.s.TimeLeft = 33;
    g.s.SpeedX = 4;
    g.s.FrameCount = 500;
    g.s.SaveNoticeUntil = 450;
    g.s.WalkerState[0] = 0;
    g.s.FlyerX[0] = 0;
    lvtest::WriteText(g.game.env.home / "Stage.sav", k.bytes);
    testing::internal::CaptureStderr();
    lv::StartStage(g.game, lv::kOn);
    std::string err = testing::internal::GetCapturedStderr();
    // Comparing the whole text also proves that the reason is printed once, before the box.
    EXPECT_EQ(err, "failure: StartStage: " + k.why + "\nmessage box: 警告: セーブデータが不正です。\n") << k.what;
    const std::vector<std::string> box = {"セーブデータが不正です。"};
    EXPECT_EQ(g.platform.log.boxes, box) << k.what;
    // Enemies were reset; the hero, the tune and the notice were not.
    EXPECT_EQ(g.s.WalkerState[0], 1) << k.what;
    // The flyer is in column 2, so its home is 2 * 32 = 64.
    EXPECT_EQ(g.s.FlyerX[0], 64) << k.what;
    EXPECT_EQ(g.s.PlayerX, 11) << k.what;
    EXPECT_EQ(g.s.PlayerY, 22) << k.what;
    EXPECT_EQ(g.s.TimeLeft, 33) << k.what;
    EXPECT_EQ(g.s.SpeedX, 4) << k.what;
    // A setup that ran to its end would have put the frame count, 500, here.
    EXPECT_EQ(g.s.SaveNoticeUntil, 450) << k.what;
    EXPECT_TRUE(g.platform.log.mci.empty()) << k.what;
  }
}

TEST(StartStage, ALongerSaveFileIsReadAsItsLayout) {
  StageGame g({Cells({1})});
  lvtest::WriteText(g.game.env.home / "Stage.sav",
                    Bytes({8, 0, 5, 0, 'S', 't', 'a', 'g', 'e', 2, 0, 64, 0, 2, 0, 96, 0, 2, 0, 200, 0, 9, 9, 9}));
  // The title and three numbers end after 21 bytes; the three 9s behind them are ignored.
  lv::StartStage(g.game, lv::kOn);
  EXPECT_TRUE(g.platform.log.boxes.empty());
  EXPECT_EQ(g.s.PlayerX, 64);
  EXPECT_EQ(g.s.PlayerY, 96);
  EXPECT_EQ(g.s.TimeLeft, 200);
}

TEST(StartStage, AJapaneseTitleResumesFromItsOwnSave) {
  // The game file holds the title in CP932 while the state holds it in UTF-8. The save encodes it
  // again, so the resume matches only if both conversions agree.
  StageGame g({Cells({1})}, "\x83\x51\x81\x5b\x83\x80");
  ASSERT_EQ(g.s.GameTitle, "ゲーム");
  Save(g, 64, 32, 100);
  lv::StartStage(g.game, lv::kOn);
  EXPECT_TRUE(g.platform.log.boxes.empty());
  EXPECT_EQ(g.s.PlayerX, 64);
  EXPECT_EQ(g.s.TimeLeft, 100);
}

}  // namespace
