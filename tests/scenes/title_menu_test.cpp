// SPDX-License-Identifier: MIT
// The title menu through whole headless sessions: keys through the gates,
// the actions of every row, and what the frames show.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include <sys/inotify.h>
#include <poll.h>
#include <unistd.h>

#include "support/fixtures.h"
#include "support/menu_shots.h"
#include "support/session.h"

using namespace lvtest;

namespace {

const lv::Color kBlack = lv::Rgb(0, 0, 0);
const lv::Color kWhite = lv::Rgb(255, 255, 255);
const lv::Color kGrey = lv::Rgb(128, 128, 128);
const lv::Color kDisc = lv::Rgb(100, 100, 100);
// The exact bytes, closing CR LF included, that config.dat must hold after Exit in a run started
// from the default settings.
const std::string kDefaultLine = "#TRUE#,#TRUE#,32,88,37,39,40,38,81,82\r\n";

// The band of menu row `row` (0 Start .. 4 Exit): its text at x 100, y 120 + 20 row.
int CountInRow(const lv::Surface& s, lv::Color c, int row) {
  // Row 4 gives y 200 to 219, since the lower and right bounds are exclusive. Starting at x 96
  // takes in the outline just left of the text but leaves out the cursor disc, which ends at x 85.
  int y = 120 + 20 * row;
  return CountColor(s, c, 96, y, 224, y + 20);
}

// The leftmost column with outline or text ink in the band of the title text.
int LeftmostTitleInk(const lv::Surface& s) {
  // Columns form the outer loop, so the first hit is the smallest x whatever its height. The
  // result means the title only while nothing else in this band is pure black or pure white. A
  // title that starts left of the view gives 0, its first visible column.
  for (int x = 0; x < 224; ++x)
    for (int y = 36; y < 68; ++y)
      if (s.Get(x, y) == kBlack || s.Get(x, y) == kWhite) return x;
  // No ink at all. Both branches of the placement test reject -1, so a missing title can't pass
  // for a clipped one.
  return -1;
}

}  // namespace

// A decision is made on release: Space held from 20 arms the entry with 1, and the first frame
// without the key acts. Start is therefore tried in frame 22 and Load in 34. Both must leave the
// scene, the loaded flag and the sound list as they were.
TEST(TitleMenu, BeforeAnyGameStartAndLoadAreGreyAndDecidingOnThemDoesNothing) {
  TempDir home;
  Shots shots;
  // Decide on Start (20..22), then on Load (30..34).
  auto args = shots.Args("25");
  args.insert(args.begin(), {"--frames", "40"});
  auto r = RunHeadless(home.path, args, "20 Space\n22\n28 Down\n29\n30 Space\n34\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.trace.size(), 40u);

  // Frame 1's reset stores 1, the release mark: frame 2 acts on Start, which
  // cannot act yet.
  EXPECT_EQ(r.trace[1]["gate"]["jump"].Int(), 1);
  // With the key up, a reset stores the current frame number. In frame 1 that number happens to
  // equal the mark 1, so frame 2 acts without a key press and its own reset then stores 2.
  EXPECT_EQ(r.trace[2]["gate"]["jump"].Int(), 2);
  EXPECT_EQ(r.trace[21]["gate"]["jump"].Int(), 1) << "armed while held";
  for (const auto& t : r.trace) {
    EXPECT_EQ(t["scene"].Int(), 1) << "f " << t["f"].Int();
    EXPECT_EQ(t["loaded"].Int(), 0);
    // Frame 28 is exempt because Down moves the cursor from Start to Load there, with the select
    // sound. The decisions in 22 and 34 fall under the silent frames.
    if (t["f"].Int() != 28) {
      EXPECT_TRUE(Waves(t).empty()) << "f " << t["f"].Int();
    }
  }
  EXPECT_EQ(Waves(r.trace[28]), std::vector<std::string>{SelectWav(home)});
  EXPECT_EQ(r.trace[39]["cursor"].Int(), 1);

  // Frame 25 lies after the attempt on Start and before the move in 28, so the disc is still on
  // row 0.
  lv::Surface s = shots[25];
  EXPECT_GT(CountInRow(s, kGrey, 0), 20) << "Start in Colors(3)";
  EXPECT_GT(CountInRow(s, kGrey, 1), 20) << "Load in Colors(3)";
  EXPECT_EQ(CountInRow(s, kWhite, 0), 0);
  EXPECT_EQ(CountInRow(s, kWhite, 1), 0);
  for (int row = 2; row < 5; ++row) {
    EXPECT_GT(CountInRow(s, kWhite, row), 20) << "row " << row;
    EXPECT_GT(CountInRow(s, kBlack, row), 20) << "outline of row " << row;
    EXPECT_EQ(CountInRow(s, kGrey, row), 0) << "row " << row;
  }
  EXPECT_GT(CountColor(s, kWhite, 50, 95, 224, 115), 40) << "the version text";
  EXPECT_EQ(CountColor(s, kWhite, 0, 36, 224, 68), 0) << "no title before a game";
  // The disc on Start, radius 5 around (80, 130).
  EXPECT_EQ(CountColor(s, kDisc, 75, 125, 86, 136), 81);
  EXPECT_EQ(s.Get(80, 130), kDisc);
  // This is where the disc's centre would be on row 1: 120 + 20 + 10.
  EXPECT_NE(s.Get(80, 150), kDisc);
}

TEST(TitleMenu, CursorWrapsAndAHeldKeyMovesOnceEveryElevenFrames) {
  TempDir home;
  auto r = RunHeadless(home.path, {"--frames", "90"}, "20 Up\n21\n30 Down\n31\n40 Down\n80\n84 Down\n85\n");
  ASSERT_EQ(r.trace.size(), 90u);
  // Frame to new cursor row. Up from row 0 wraps to 4 and Down from 4 wraps to 0. Down held from
  // 40 moves again in 51, 62 and 73, which ends on row 4, so the fresh press in 84 wraps once
  // more.
  std::map<long long, long long> moves = {{20, 4}, {30, 0}, {40, 1}, {51, 2}, {62, 3}, {73, 4}, {84, 0}};
  long long cursor = 0;
  for (const auto& t : r.trace) {
    long long f = t["f"].Int();
    bool moved = moves.count(f) != 0;
    // The lookup is guarded by the count above, because operator[] would insert a zero entry for a
    // frame without a move.
    if (moved) cursor = moves[f];
    EXPECT_EQ(t["cursor"].Int(), cursor) << "f " << f;
    EXPECT_EQ(Waves(t).size(), moved ? 1u : 0u) << "f " << f;
  }
  // While held the entry runs ahead; the release at 80 resets it.
  EXPECT_EQ(r.trace[45]["gate"]["down"].Int(), 50);
  EXPECT_EQ(r.trace[80]["gate"]["down"].Int(), 80);
}

// Two runs with the same keys: with an answer the game loads and the cursor returns to Start;
// without one the dialog counts as cancelled, nothing loads and the cursor stays on row 2.
TEST(TitleMenu, OpenLoadsTheAnsweredGameOrLeavesTheCursorWhenCancelled) {
  TempDir games;
  auto game = WriteGame(games.path, MenuGame("Opened"));
  struct Case {
    bool answer;
    long long loaded, cursor;
  } cases[] = {{true, 1, 0}, {false, 0, 2}};
  for (const auto& c : cases) {
    TempDir home;
    Shots shots;
    auto args = shots.Args("35");
    args.insert(args.begin(), {"--frames", "40"});
    if (c.answer) args.insert(args.begin(), {"--answer-open", game.string()});
    auto r = RunHeadless(home.path, args, "20 Down\n21\n22 Down\n23\n30 Space\n31\n");
    ASSERT_EQ(r.trace.size(), 40u) << r.err;
    // Space goes down in frame 30, which merely arms the key. The dialog belongs to the release in
    // 31, so the loaded flag may change there and no earlier.
    EXPECT_EQ(r.trace[30]["loaded"].Int(), 0);
    EXPECT_EQ(r.trace[31]["loaded"].Int(), c.loaded) << r.err;
    EXPECT_EQ(r.trace[31]["cursor"].Int(), c.cursor);
    EXPECT_TRUE(Waves(r.trace[31]).empty()) << "Open plays no sound";
    EXPECT_EQ(r.trace[39]["scene"].Int(), 1);
    lv::Surface s = shots[35];
    if (c.answer) {
      EXPECT_GT(CountInRow(s, kWhite, 0), 20) << "Start available";
      EXPECT_EQ(CountInRow(s, kGrey, 0), 0);
      EXPECT_GT(CountColor(s, kWhite, 0, 36, 224, 68), 20) << "the game's title";
    } else {
      EXPECT_GT(CountInRow(s, kGrey, 0), 20);
    }
  }
}

TEST(TitleMenu, AFailedOpenSkipsTheRestOfTheFrameAndAsksAgainInTheNext) {
  TempDir games, home;
  auto good = WriteGame(games.path, MenuGame("Second"));
  // The game names missing.bmp, which is not written to the folder, so opening it has to fail.
  WriteText(games / "broken.lvd", "\"Broken\",\"n\",missing.bmp,100,4,1,3,a,b,c,d,null.mid\r\n 1 0 2\r\n");
  // The answers are used in order: the first Open gets the broken game, the second the good one.
  // The script has a single Space press, so the second Open can come only from the mark left
  // behind by the failure.
  auto r = RunHeadless(home.path,
                       {"--frames", "40", "--answer-open", (games / "broken.lvd").string(), "--answer-open", good.string()},
                       "20 Down\n21\n22 Down\n23\n30 Space\n31\n");
  ASSERT_EQ(r.trace.size(), 40u);
  const Json& failed = r.trace[31];
  EXPECT_TRUE(failed.Has("fail")) << r.lines[31];
  EXPECT_EQ(failed["loaded"].Int(), 0);
  EXPECT_EQ(failed["gate"]["jump"].Int(), 1) << "the resets of that frame are skipped";
  const Json& next = r.trace[32];
  EXPECT_FALSE(next.Has("fail"));
  EXPECT_EQ(next["loaded"].Int(), 1) << "the mark acts on Open again: " << r.err;
  EXPECT_EQ(next["cursor"].Int(), 0);
  // This time the frame runs to its end, so the reset replaces the mark with the frame number.
  // Otherwise every later frame would decide again.
  EXPECT_EQ(next["gate"]["jump"].Int(), 32);
}

TEST(TitleMenu, ExitEndsTheProgramOnTheNextPassWithOneSettingsWrite) {
  TempDir home;
  Shots shots;
  WriteDefaultSettings(home.path);
  // Created after the default settings are written, so that the count covers the program's own
  // write and not the one from the test's setup.
  SettingsWriteCounter writes(home.path);
  auto args = shots.Args("26");
  // The 100 frames are just an upper limit. Up wraps to Exit in 20 and the release in 26 chooses
  // it, so the run has to stop long before.
  args.insert(args.begin(), {"--frames", "100"});
  auto r = RunHeadless(home.path, args, "20 Up\n21\n25 Space\n26\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.trace.size(), 27u) << "frames 0 to 26; the pass that finds 11 writes no line";
  const Json& last = r.trace.back();
  EXPECT_EQ(last["f"].Int(), 26);
  EXPECT_EQ(last["call"].Int(), 1);
  EXPECT_EQ(last["scene"].Int(), 11);
  EXPECT_EQ(Waves(last), std::vector<std::string>{SelectWav(home)});
  EXPECT_EQ(writes.Count(), 1);
  EXPECT_EQ(ReadText(home / "system/config.dat"), kDefaultLine);
  // The exit frame is still drawn and shown.
  EXPECT_GT(CountInRow(shots[26], kWhite, 4), 20);
  // The disc's centre on row 4: 120 + 80 + 10.
  EXPECT_EQ(shots[26].Get(80, 210), kDisc);
}

// No frame limit is given, so Exit itself has to end the run. Only a lower bound is checked, and a
// slow machine can't break it.
TEST(TitleMenu, ExitWaitsHalfASecondInRealTime) {
  TempDir home;
  auto t0 = std::chrono::steady_clock::now();
  auto r = RunHeadless(home.path, {"--realtime"}, "20 Up\n21\n22 Space\n23\n");
  auto elapsed = std::chrono::steady_clock::now() - t0;
  ASSERT_EQ(r.trace.size(), 24u);
  EXPECT_EQ(r.trace.back()["scene"].Int(), 11);
  // Twenty-four 25 ms frame sleeps and the 500 ms wait.
  EXPECT_GE(elapsed, std::chrono::milliseconds(1090));
}

TEST(TitleMenu, StartAndLoadEnterPlayWithTheGamesDecideSound) {
  TempDir games;
  std::string extras = "16\r\n1,0\r\n";
  for (int i = 0; i < 7; ++i) extras += "255,255,255\r\n";
  // The block ends with the game's own sound names. The wave check below looks for this
  // decide.wav, which shows that the game's sound is played.
  extras += "4,10,15,10\r\ncursor.wav,decide.wav\r\n";
  auto game = WriteGame(games.path, MenuGame("Saved", extras));
  struct Case {
    std::string script;
    bool save;
    bool expectBox;
  } cases[] = {
      {"110 Space\n111\n", false, false},            // Start
      {"110 Down\n111\n112 Space\n113\n", true, true},  // Load, a slot that is not a save
  };
  for (const auto& c : cases) {
    TempDir home;
    WriteDefaultSettings(home.path);
    if (c.save) WriteText(home / "Saved.sav", "not a save");
    auto r = RunHeadless(home.path, {"--frames", "20", game.string()}, c.script);
    ASSERT_EQ(r.trace.size(), 20u) << r.err;
    ASSERT_EQ(r.trace[0]["loaded"].Int(), 1) << r.err;
    // Trace index of the frame that releases Space: 111 - 100 for Start, 113 - 100 for Load, which
    // first needs a Down press to reach its row.
    size_t act = c.save ? 13 : 11;
    EXPECT_EQ(r.trace[act - 1]["scene"].Int(), 1);
    EXPECT_EQ(r.trace[act]["call"].Int(), 1);
    EXPECT_EQ(r.trace[act]["scene"].Int(), 3) << "play begins whatever the slot held";
    // Must stop the test here, because back() on an empty list is undefined.
    ASSERT_FALSE(Waves(r.trace[act]).empty());
    const std::string wave = Waves(r.trace[act]).back();
    EXPECT_TRUE(wave.ends_with("/decide.wav")) << wave;
    EXPECT_EQ(r.trace[act]["boxes"].size(), c.expectBox ? 1u : 0u);
    // The deciding pass still ran as the menu (call 1), although its scene is already 3. The play
    // code takes over one pass later.
    EXPECT_EQ(r.trace[act + 1]["call"].Int(), 3);
  }
}

TEST(TitleMenu, LoadWithoutASaveFileDoesNothing) {
  TempDir home, games;
  WriteDefaultSettings(home.path);
  auto game = WriteGame(games.path, MenuGame());
  auto r = RunHeadless(home.path, {"--frames", "20", game.string()}, "110 Down\n111\n112 Space\n113\n");
  ASSERT_EQ(r.trace.size(), 20u);
  // With the game loaded, the missing save file is what keeps Load from acting, unlike in the test
  // without a game.
  ASSERT_EQ(r.trace[0]["loaded"].Int(), 1) << r.err;
  for (const auto& t : r.trace) EXPECT_EQ(t["scene"].Int(), 1) << "f " << t["f"].Int();
  EXPECT_EQ(r.trace[19]["cursor"].Int(), 1);
}

TEST(TitleMenu, ASaveFileCreatedWhileTheMenuShowsTurnsLoadAvailable) {
  TempDir home, games;
  Shots shots;
  WriteDefaultSettings(home.path);
  auto game = WriteGame(games.path, MenuGame("Slot"));

  // Creates the save file as soon as frame 105 has been shown; the frames
  // are paced in real time, so the creation falls in the sleep after it.
  int fd = inotify_init1(IN_NONBLOCK);
  // The watch is in place before the run starts, so the event for frame 105 can't be missed. The
  // two flags cover a shot written directly and one renamed into place.
  inotify_add_watch(fd, shots.dir.path.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
  std::thread creator([&] {
    // At most 4000 polls of up to 5 ms each, about 20 seconds. If the shot never appears the
    // thread still ends, and join() below returns.
    for (int waited = 0; waited < 20000; waited += 5) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 5) <= 0) continue;
      alignas(inotify_event) char buf[4096];
      ssize_t len = read(fd, buf, sizeof buf);
      for (char* q = buf; len > 0 && q < buf + len;) {
        auto* e = reinterpret_cast<inotify_event*>(q);
        if (e->len && std::string(e->name) == "000105.png") {
          WriteText(home / "Slot.sav", "x");
          return;
        }
        // Events vary in length: a header followed by a name field of e->len bytes. One read may
        // return several of them.
        q += sizeof(inotify_event) + e->len;
      }
    }
  });
  auto args = shots.Args("100-115");
  args.insert(args.begin(), {"--realtime", "--frames", "16", game.string()});
  auto r = RunHeadless(home.path, args);
  // Joined before the first ASSERT, since leaving the test with a joinable thread would terminate
  // the program. It also has to come before close(), as the thread still reads fd.
  creator.join();
  close(fd);
  ASSERT_EQ(r.trace.size(), 16u) << r.err;
  ASSERT_EQ(r.trace[0]["loaded"].Int(), 1) << r.err;
  for (long long f = 100; f <= 105; ++f) {
    EXPECT_GT(CountInRow(shots[f], kGrey, 1), 20) << "f " << f;
    EXPECT_EQ(CountInRow(shots[f], kWhite, 1), 0) << "f " << f;
  }
  // The save file appears between the passes of 105 and 106, so 106 is the first frame that must
  // show Load in white. The menu has to look for the file while it is showing, not just when the
  // game is loaded.
  for (long long f = 106; f <= 115; ++f) {
    EXPECT_GT(CountInRow(shots[f], kWhite, 1), 20) << "f " << f;
    EXPECT_EQ(CountInRow(shots[f], kGrey, 1), 0) << "f " << f;
  }
}

// The second title tells characters from bytes: three characters give x 84, while its six bytes
// would give 48, well outside the accepted range.
TEST(TitleMenu, TheTitleIsPlacedByItsNumberOfCharacters) {
  struct Case {
    std::string title;  // bytes of the game file (CP932)
    int x;              // 120 - 12 x characters
  } cases[] = {
      {"Test", 72},
      {"\x83\x51\x81\x5B\x83\x80", 84},  // three characters, six bytes
      {"ABCDEFGHIJ", 0},
      {"ABCDEFGHIJKL", -24},
  };
  for (const auto& c : cases) {
    TempDir home, games;
    Shots shots;
    WriteDefaultSettings(home.path);
    auto game = WriteGame(games.path, MenuGame(c.title));
    auto args = shots.Args("101");
    args.insert(args.begin(), {"--frames", "2", game.string()});
    auto r = RunHeadless(home.path, args);
    ASSERT_EQ(r.trace.size(), 2u);
    ASSERT_EQ(r.trace[0]["loaded"].Int(), 1) << r.err;
    int ink = LeftmostTitleInk(shots[101]);
    // At x 0 or below, the left part of the title is cut off by the view, so the first visible ink
    // is in column 0 and the exact position can't be read from the shot.
    if (c.x <= 0) {
      EXPECT_EQ(ink, 0) << c.title;
    } else {
      EXPECT_GE(ink, c.x - 1) << c.title;  // the outline's left pass
      // The three extra pixels allow for the blank space at the left of the first glyph.
      EXPECT_LE(ink, c.x + 3) << c.title;
    }
  }
}

// With 2741 characters the position is 120 - 32892 = -32772, below the 16-bit minimum of -32768.
// The failure comes in the drawing, so unlike a failed Open it leaves the key handling and the
// resets of the same frame done.
TEST(TitleMenu, ATitlePlacedBeyondSixteenBitsFailsTheFrameAfterTheKeys) {
  // 120 - 12 x 2740 = -32760 still fits; one character more does not.
  for (int n : {2740, 2741}) {
    TempDir home, games;
    WriteDefaultSettings(home.path);
    auto game = WriteGame(games.path, MenuGame(std::string(n, 'A')));
    auto r = RunHeadless(home.path, {"--frames", "12", game.string()}, "105 Down\n106\n");
    ASSERT_EQ(r.trace.size(), 12u);
    ASSERT_EQ(r.trace[0]["loaded"].Int(), 1) << r.err;
    EXPECT_EQ(r.trace[5]["cursor"].Int(), 1) << "the keys act before the drawing";
    EXPECT_EQ(r.trace[5]["gate"]["jump"].Int(), 105) << "the resets run before the drawing";
    // The longer title fails in all twelve frames, the shorter one in none.
    for (const auto& t : r.trace) EXPECT_EQ(t.Has("fail"), n == 2741) << n;
  }
}

TEST(TitleMenu, StyleOneShowsTheTitlePictureInsteadOfTheBackground) {
  TempDir home, games;
  Shots shots;
  WriteDefaultSettings(home.path);
  auto game = WriteGame(games.path, MenuGame("Test", "16\r\n0,1\r\n"));
  auto args = shots.Args("105");
  args.insert(args.begin(), {"--frames", "6", game.string()});
  auto r = RunHeadless(home.path, args);
  ASSERT_EQ(r.trace[0]["loaded"].Int(), 1) << r.err;
  lv::Surface s = shots[105];
  const lv::Color picture = lv::Rgb(10, 20, 30);
  EXPECT_EQ(CountColor(s, TestSheetColor(11), 0, 0, 224, 224), 0) << "no background tile shows";
  // The area spans the title band and the upper part of the version text, so a full count of the
  // picture's colour rules out both.
  EXPECT_EQ(CountColor(s, picture, 0, 0, 224, 110), 224 * 110) << "no title or version text";
  EXPECT_EQ(s.Get(80, 130), kDisc);
  // Row 1 is left out because Load is grey here; it is checked on the next line.
  for (int row : {0, 2, 3, 4}) EXPECT_GT(CountInRow(s, kWhite, row), 20) << "row " << row;
  EXPECT_GT(CountInRow(s, kGrey, 1), 20) << "Load without a save file";
  EXPECT_EQ(s.Get(5, 220), picture);
}

TEST(TitleMenu, StyleTwoDrawsTheSkinPartsOfTheCursorRowAndTheSlot) {
  for (bool save : {false, true}) {
    TempDir home, games;
    Shots shots;
    WriteDefaultSettings(home.path);
    std::string block = WriteSkinSheet(games.path, "skin.bmp");
    auto game = WriteGame(games.path, MenuGame("Skin", block, "skin.bmp"));
    // Written before the run, so Load is available from the first frame on.
    if (save) WriteText(home / "Skin.sav", "x");
    auto args = shots.Args("105,111,113,115,117");
    args.insert(args.begin(), {"--frames", "18", game.string()});
    auto r = RunHeadless(home.path, args, "110 Down\n111\n112 Down\n113\n114 Down\n115\n116 Down\n117\n");
    ASSERT_EQ(r.trace.size(), 18u);
    ASSERT_EQ(r.trace[0]["loaded"].Int(), 1) << r.err;
    // Each shot is taken one frame after the Down press that moved the cursor: pressed in 110,
    // shown in 111. Entry n is thus the frame with the cursor on row n.
    const long long frames[] = {105, 111, 113, 115, 117};
    for (int cursor = 0; cursor < 5; ++cursor) {
      ASSERT_EQ(r.trace[frames[cursor] - 100]["cursor"].Int(), cursor);
      std::set<int> drawn;
      // Start highlights part 2, Load part 5 with a save file and part 4 without, and rows 2 to 4
      // parts 6 to 8.
      switch (cursor) {
        case 0: drawn.insert(2); break;
        case 1: drawn.insert(save ? 5 : 4); break;
        default: drawn.insert(cursor + 4); break;
      }
      // Part 3 marks Load as unavailable while the cursor is elsewhere; on Load itself part 4
      // takes its place. Without a save and with the cursor on row 3, the set is {3, 7}.
      if (!save && cursor != 1) drawn.insert(3);
      lv::Surface s = shots[frames[cursor]];
      // Part 0 covers the view, part 1 lies over it, the chosen parts on top.
      EXPECT_EQ(s.Get(5, 5), lv::Rgb(10, 20, 30));
      EXPECT_EQ(CountColor(s, TestSheetColor(11), 0, 0, 224, 224), 0);
      EXPECT_EQ(s.Get(220, 220), SkinColor(1));
      for (int part = 2; part <= 16; ++part) {
        Spot p = SkinSpot(part);
        // Parts that should be absent are checked too: their spots must show part 1 underneath.
        // All 400 pixels of the 20 x 20 spot have to match, so a partly drawn part fails as well.
        lv::Color want = drawn.count(part) ? SkinColor(part) : SkinColor(1);
        EXPECT_EQ(CountColor(s, want, p.x, p.y, p.x + 20, p.y + 20), 400)
            << "save " << save << " cursor " << cursor << " part " << part;
      }
      EXPECT_EQ(CountColor(s, kDisc, 0, 0, 224, 224), 0) << "no disc";
      EXPECT_EQ(CountColor(s, kWhite, 0, 0, 224, 224), 0) << "no text";
    }
  }
}
