// SPDX-License-Identifier: MIT
// The option menu through whole headless sessions: the switches, their
// sounds, the press-gated decide key, the way back to the title, and what
// the frames show in each menu style.
#include <gtest/gtest.h>

#include <set>

#include "support/fixtures.h"
#include "support/menu_shots.h"
#include "support/session.h"

using namespace lvtest;

namespace {

const lv::Color kWhite = lv::Rgb(255, 255, 255);
const lv::Color kRed = lv::Rgb(255, 0, 0);
const lv::Color kBlue = lv::Rgb(0, 0, 255);
const lv::Color kDisc = lv::Rgb(100, 100, 100);

// Builds the settings line both ways round: some tests write it before a session, and the first
// compares it with what a session leaves behind. Only the two switches vary. The eight numbers
// stay fixed, so that comparison also fails if a toggle disturbs them.
std::string Settings(bool sound, bool music) {
  std::string line = sound ? "#TRUE#," : "#FALSE#,";
  line += music ? "#TRUE#," : "#FALSE#,";
  line += "32,88,37,39,40,38,81,82\r\n";
  return line;
}

}  // namespace

TEST(OptionMenu, SwitchesToggleSoundOffIsSilentAndTheSettingsFileCarriesThem) {
  TempDir home;
  std::string script = EnterOption(20);
  // A script line names the keys held from that frame on, and a bare number releases them. Each
  // press is released one frame later, which clears the key's hold-off. Without that, the second
  // Space, in 35, would fall inside the 30 frames begun in 30.
  script += "30 Space\n31\n35 Space\n36\n40 Up\n41\n42 Down\n43\n44 Down\n45\n46 Space\n47\n50 Up\n51\n52 Space\n53\n";
  auto r = RunHeadless(home.path, {"--frames", "60"}, script);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.trace.size(), 60u);
  const std::vector<std::string> select = {SelectWav(home)};

  EXPECT_EQ(r.trace[25]["scene"].Int(), 2);
  EXPECT_EQ(r.trace[25]["cursor"].Int(), 0);
  EXPECT_EQ(Waves(r.trace[25]), select) << "Option's decide sound";
  EXPECT_EQ(r.trace[26]["call"].Int(), 2);

  // One row for each press: its frame, then the state expected at the end of that same frame. For
  // both switches -1 is on and 0 is off.
  struct Step {
    long long f, cursor, sound, music;
    bool heard;
  } steps[] = {
      {30, 0, 0, -1, false},   // SOUND off: the sound asked for after the switch is not played
      {35, 0, -1, -1, true},   // SOUND on: heard
      {40, 2, -1, -1, true},   // up on SOUND goes to OK
      {42, 0, -1, -1, true},   // down on OK goes to SOUND
      {44, 1, -1, -1, true},
      {46, 1, -1, 0, true},    // BGM off
      {50, 0, -1, 0, true},
      {52, 0, 0, 0, false},
  };
  for (const auto& st : steps) {
    const Json& t = r.trace[st.f];
    EXPECT_EQ(t["cursor"].Int(), st.cursor) << "f " << st.f;
    EXPECT_EQ(t["sound"].Int(), st.sound) << "f " << st.f;
    EXPECT_EQ(t["music"].Int(), st.music) << "f " << st.f;
    // Whether the sound is heard depends on the switch after the press. Turning SOUND off in 30
    // and 52 is silent, while turning it on in 35 is heard.
    EXPECT_EQ(Waves(t), st.heard ? select : std::vector<std::string>{}) << "f " << st.f;
    // The key is up again in the next frame, so a sound there would mean the press acted twice.
    EXPECT_EQ(Waves(r.trace[st.f + 1]).size(), 0u);
  }
  for (const auto& t : r.trace) EXPECT_EQ(t["mci"].size(), 0u) << "BGM sends nothing, f " << t["f"].Int();
  EXPECT_EQ(r.trace[59]["scene"].Int(), 2);
  // SOUND was toggled three times (30, 35, 52) and BGM once (46), so both end off.
  EXPECT_EQ(ReadText(home / "system/config.dat"), Settings(false, false));
}

// An action in frame f sets the key's gate to f + 30, and a held key acts again only once the
// frame number has passed the gate. Held from 30, it acts in 30, 61 and 92.
TEST(OptionMenu, HoldingTheDecideKeyTogglesOnceEveryThirtyOneFrames) {
  TempDir home;
  auto r = RunHeadless(home.path, {"--frames", "100"}, EnterOption(20) + "30 Space\n");
  ASSERT_EQ(r.trace.size(), 100u);
  for (long long f = 30; f < 100; ++f) {
    long long toggles = f < 61 ? 1 : f < 92 ? 2 : 3;
    // SOUND starts on, so an odd number of toggles leaves it off.
    EXPECT_EQ(r.trace[f]["sound"].Int(), toggles % 2 ? 0 : -1) << "f " << f;
    bool acts = f == 30 || f == 61 || f == 92;
    // Of the three toggles only the second, in 61, turns SOUND on, so it is the only one heard.
    EXPECT_EQ(Waves(r.trace[f]).size(), acts && toggles % 2 == 0 ? 1u : 0u) << "f " << f;
  }
  // Frame 45 lies inside the first hold-off, so the gate still reads 30 + 30.
  EXPECT_EQ(r.trace[45]["gate"]["jump"].Int(), 60);
}

// Two Downs put the cursor on OK and Space acts in 50, which sets the gate to 80. The two releases
// fall on either side of it: 70 comes too early to act, 90 comes after the key has armed.
TEST(OptionMenu, OkReturnsToOpenAndTheStillHeldKeyWaitsThirtyFrames) {
  TempDir games;
  auto game = WriteGame(games.path, MenuGame("Held"));
  struct Case {
    long long release;
    bool opens;  // held past the hold-off, so its release acts on "Open"
  } cases[] = {{70, false}, {90, true}};
  for (const auto& c : cases) {
    TempDir home;
    std::string script = EnterOption(20) + "30 Down\n31\n32 Down\n33\n50 Space\n";
    script += std::to_string(c.release) + "\n";
    auto r = RunHeadless(home.path, {"--frames", "100", "--answer-open", game.string()}, script);
    ASSERT_EQ(r.trace.size(), 100u) << r.err;
    const Json& ok = r.trace[50];
    EXPECT_EQ(ok["call"].Int(), 2);
    EXPECT_EQ(ok["scene"].Int(), 1);
    EXPECT_EQ(ok["cursor"].Int(), 2) << "the cursor stays on 2, the title's Open";
    EXPECT_EQ(ok["gate"]["jump"].Int(), 80);
    EXPECT_EQ(Waves(ok), std::vector<std::string>{SelectWav(home)});
    // The loop stops before the release or before 81, whichever is first, because either one
    // changes the gate. It covers 51 to 69 in the first case and 51 to 80 in the second.
    for (long long f = 51; f < std::min<long long>(81, c.release); ++f) {
      EXPECT_EQ(r.trace[f]["call"].Int(), 1);
      EXPECT_EQ(r.trace[f]["gate"]["jump"].Int(), 80) << "not armed, f " << f;
    }
    if (c.opens) {
      // A gate of 1 marks the title's decide key as armed. Arming alone opens nothing: the game is
      // still not loaded in 89 and loads in 90, when the key comes up.
      EXPECT_EQ(r.trace[81]["gate"]["jump"].Int(), 1) << "armed after the hold-off";
      EXPECT_EQ(r.trace[89]["loaded"].Int(), 0);
      EXPECT_EQ(r.trace[90]["loaded"].Int(), 1) << r.err;
      EXPECT_EQ(r.trace[90]["cursor"].Int(), 0);
    } else {
      // A release inside the hold-off just pulls the gate back from 80 to the current frame, 70.
      // The key was not armed, so nothing is opened.
      EXPECT_EQ(r.trace[c.release]["gate"]["jump"].Int(), c.release);
      for (const auto& t : r.trace) EXPECT_EQ(t["loaded"].Int(), 0) << "f " << t["f"].Int();
      EXPECT_EQ(r.trace[99]["cursor"].Int(), 2);
      EXPECT_EQ(r.trace[99]["scene"].Int(), 1);
    }
  }
}

TEST(OptionMenu, TextsShowTheSwitchesInTheirColours) {
  struct Case {
    bool sound, music;
  } cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
  for (const auto& c : cases) {
    TempDir home;
    Shots shots;
    WriteText(home / "system/config.dat", Settings(c.sound, c.music));
    auto args = shots.Args("27");
    args.insert(args.begin(), {"--frames", "28"});
    auto r = RunHeadless(home.path, args, EnterOption(20));
    ASSERT_EQ(r.trace[27]["call"].Int(), 2);
    lv::Surface s = shots[27];
    // Checks one switch in a band 20 rows high, right of x 146 where the labels end. The other
    // colour must be absent, so a text drawn in both colours fails too.
    auto onOff = [&](bool on, int y) {
      EXPECT_GT(CountColor(s, on ? kRed : kBlue, 146, y, 224, y + 20), 10) << on << " at " << y;
      EXPECT_EQ(CountColor(s, on ? kBlue : kRed, 146, y, 224, y + 20), 0) << on << " at " << y;
    };
    onOff(c.sound, 160);
    onOff(c.music, 180);
    EXPECT_GT(CountColor(s, kWhite, 76, 110, 224, 134), 40) << "the heading";
    for (int y : {160, 180, 200}) EXPECT_GT(CountColor(s, kWhite, 56, y, 146, y + 20), 20) << y;
    // The box is 11 by 11, and exactly 81 of its 121 pixels must have the disc's colour, which
    // pins both its size and its place.
    EXPECT_EQ(CountColor(s, kDisc, 35, 165, 46, 176), 81) << "the disc on SOUND";
  }
}

TEST(OptionMenu, StyleOneDrawsTheTextsOverTheOptionPicture) {
  TempDir home, games;
  Shots shots;
  WriteDefaultSettings(home.path);
  auto game = WriteGame(games.path, MenuGame("Test", "16\r\n0,1\r\n"));
  auto args = shots.Args("118");
  args.insert(args.begin(), {"--frames", "20", game.string()});
  auto r = RunHeadless(home.path, args, EnterOption(110));
  ASSERT_EQ(r.trace[0]["loaded"].Int(), 1) << r.err;
  // With a game on the command line the frames are numbered from 100, so entry 18 of the trace is
  // frame 118, the one in the shot.
  ASSERT_EQ(r.trace[18]["call"].Int(), 2);
  lv::Surface s = shots[118];
  EXPECT_EQ(CountColor(s, TestSheetColor(11), 0, 0, 224, 224), 0) << "no background tile shows";
  EXPECT_EQ(CountColor(s, lv::Rgb(30, 20, 10), 0, 0, 224, 100), 224 * 100);
  EXPECT_GT(CountColor(s, kWhite, 76, 110, 224, 134), 40) << "the heading";
  // These rows hold both switches, so red from either one counts.
  EXPECT_GT(CountColor(s, kRed, 146, 160, 224, 200), 20);
  EXPECT_EQ(s.Get(40, 170), kDisc);
}

TEST(OptionMenu, StyleTwoDrawsTheSkinPartsOfEveryRowAndSwitchState) {
  struct Case {
    bool sound, music;
  } cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
  for (const auto& c : cases) {
    TempDir home, games;
    Shots shots;
    WriteText(home / "system/config.dat", Settings(c.sound, c.music));
    std::string block = WriteSkinSheet(games.path, "skin.bmp");
    auto game = WriteGame(games.path, MenuGame("Test", block, "skin.bmp"));
    auto args = shots.Args("118,121,123");
    args.insert(args.begin(), {"--frames", "24", game.string()});
    auto r = RunHeadless(home.path, args, EnterOption(110) + "120 Down\n121\n122 Down\n123\n");
    ASSERT_EQ(r.trace.size(), 24u);
    ASSERT_EQ(r.trace[0]["loaded"].Int(), 1) << r.err;
    const long long frames[] = {118, 121, 123};
    for (int cursor = 0; cursor < 3; ++cursor) {
      // The shots go by frame number but the trace by position from 0, hence the 100 taken off.
      const Json& t = r.trace[frames[cursor] - 100];
      ASSERT_EQ(t["call"].Int(), 2);
      ASSERT_EQ(t["cursor"].Int(), cursor);
      // The selected row shows one part for on and another for off. An unselected row shows a part
      // only when its switch is off, and OK only when selected. With SOUND off, BGM on and the
      // cursor on BGM, the set is 15 and 10.
      std::set<int> drawn;
      if (cursor == 0) drawn.insert(c.sound ? 12 : 11);
      if (cursor == 1) drawn.insert(c.music ? 15 : 14);
      if (cursor == 2) drawn.insert(16);
      if (!c.sound && cursor != 0) drawn.insert(10);
      if (!c.music && cursor != 1) drawn.insert(13);
      lv::Surface s = shots[frames[cursor]];
      EXPECT_EQ(s.Get(5, 5), lv::Rgb(10, 20, 30)) << "part 0 first";
      EXPECT_EQ(s.Get(220, 220), SkinColor(9)) << "part 9 over it";
      EXPECT_EQ(CountColor(s, TestSheetColor(11), 0, 0, 224, 224), 0);
      for (int part = 2; part <= 16; ++part) {
        if (part == 9) continue;
        Spot p = SkinSpot(part);
        // A part that is not drawn leaves part 9 visible at its spot. Parts 2 to 8 are not in the
        // set, so the loop also checks that this menu leaves them out.
        lv::Color want = drawn.count(part) ? SkinColor(part) : SkinColor(9);
        EXPECT_EQ(CountColor(s, want, p.x, p.y, p.x + 20, p.y + 20), 400)
            << "sound " << c.sound << " music " << c.music << " cursor " << cursor << " part " << part;
      }
      EXPECT_EQ(CountColor(s, kDisc, 0, 0, 224, 224), 0) << "no disc";
      EXPECT_EQ(CountColor(s, kWhite, 0, 0, 224, 224), 0) << "no text";
    }
  }
}
