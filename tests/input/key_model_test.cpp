// SPDX-License-Identifier: MIT
// The key model as both back ends feed it: event sequences and what the
// game's queries answer after them.
#include "input/key_model.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace lv;

namespace {

// Runs one sequence of steps; returns the first query whose answer was not
// the one expected, or empty. Steps:
//   focus blur drop gone      focus on/off, drop all, pad 1 unplugged
//   k+N k-N                   a physical key of code N down/up
//   pN h+N h-N                a press alone; held on/off (SDL's state)
//   s+I s-I                   the on-screen control of slot I down/up
//   b+C b-C                   pad 1's control C (Left Right Up Down A Start Y)
//   xV yV                     pad 1's left stick
//   setI=N                    the game changes key slot I to code N
//   ?N=0 ?N=1                 a query of code N and its answer
std::string RunSteps(const std::string& steps, GameKeySet keys = kDefaultGameKeys) {
  KeyModel m([&keys] { return keys; });
  std::istringstream in(steps);
  const char* controls[] = {"Left", "Right", "Up", "Down", "A", "Start", "Y"};
  for (std::string s; in >> s;) {
    if (s == "focus" || s == "blur") {
      m.SetFocused(s == "focus");
    } else if (s == "drop") {
      m.Drop();
    } else if (s == "gone") {
      m.PadGone(1);
    } else if (s[0] == 'k') {
      m.Key(std::stoi(s.substr(2)), s[1] == '+');
    } else if (s[0] == 'p') {
      m.Press(std::stoi(s.substr(1)));
    } else if (s[0] == 'h') {
      m.Hold(std::stoi(s.substr(2)), s[1] == '+');
    } else if (s.rfind("set", 0) == 0) {
      keys[static_cast<size_t>(s[3] - '0')] = std::stoi(s.substr(5));
    } else if (s[0] == 's') {
      m.Slot(std::stoi(s.substr(2)), s[1] == '+');
    } else if (s[0] == 'b') {
      int c = 0;
      while (s.substr(2) != controls[c]) ++c;
      m.PadButton(1, static_cast<PadControl>(c), s[1] == '+');
    } else if (s[0] == 'x' || s[0] == 'y') {
      m.PadAxis(1, s[0] == 'x' ? kPadAxisX : kPadAxisY, std::stoi(s.substr(1)));
    } else if (s[0] == '?') {
      size_t eq = s.find('=');
      bool want = s[eq + 1] == '1';
      if (m.KeyDown(std::stoi(s.substr(1, eq - 1))) != want) return s;
    } else {
      return "unknown step " + s;
    }
  }
  return {};
}

}  // namespace

TEST(KeyModel, AnswersEachQueryByTheKeyDownContract) {
  GameKeySet escapeSpare = kDefaultGameKeys, escapePause = kDefaultGameKeys, leftOnA = kDefaultGameKeys;
  escapeSpare[kSlotSpare] = 27;
  escapePause[kSlotPause] = 27;
  leftOnA[kSlotLeft] = 65;
  struct Case {
    const char* what;
    const char* steps;
    GameKeySet keys = kDefaultGameKeys;
  } cases[] = {
      {"a tap between two queries counts once", "focus k+32 k-32 ?32=1 ?32=0"},
      {"a held key is down at every query", "focus k+32 ?32=1 ?32=1 k-32 ?32=0"},
      {"a query takes only its own key's press", "focus k+32 k-32 k+88 k-88 ?88=1 ?32=1 ?32=0"},
      {"without the focus nothing is down, and the press is taken", "k+32 k-32 ?32=0 focus ?32=0"},
      {"a key held while the focus comes counts", "k+32 focus ?32=1"},
      {"two keys of one code: down until both are up", "focus k+16 k+16 k-16 ?16=1 ?16=1 k-16 ?16=0"},
      {"dropping lets go of all, and a late key-up is harmless", "focus k+32 k+37 drop ?32=0 ?37=0 k-32 k+32 ?32=1"},
      {"Escape is the pause key: a tap", "focus k+27 k-27 ?81=1 ?81=0"},
      {"Escape is the pause key: held", "focus k+27 ?81=1 ?81=1 k-27 ?81=0"},
      {"Escape's press waits for the pause key's query", "focus k+27 k-27 ?32=0 ?82=0 ?81=1"},
      {"Escape is no pause where it is a game key", "focus k+27 k-27 ?81=0 ?27=1", escapeSpare},
      {"the pause key may be Escape itself", "focus k+27 k-27 ?27=1 ?27=0", escapePause},
      {"the D-pad walks while held", "focus b+Left ?37=1 ?37=1 b-Left ?37=0 b+Down ?40=1"},
      {"a pad tap counts once", "focus b+A b-A ?32=1 ?32=0"},
      {"Start pauses, Y saves", "focus b+Start b-Start b+Y ?81=1 ?82=1 b-Y ?82=0"},
      {"the stick's dead zone is 16000", "focus x-16000 ?37=0 x-16001 ?37=1 x16001 ?39=1 ?37=0 x0 y-20000 ?38=1 y20000 ?40=1"},
      {"a stick pushed and back between queries counts once", "focus x-30000 x0 ?37=1 ?37=0"},
      {"the pads stand for the keys as set", "focus b+Left ?37=0 ?65=1", leftOnA},
      {"an unplugged pad holds nothing", "focus b+Right ?39=1 gone ?39=0"},
      {"pads count only with the focus", "b+A ?32=0 focus ?32=1"},
      {"an on-screen control holds its key", "focus s+0 ?32=1 ?32=1 s-0 ?32=0"},
      {"an on-screen tap counts once", "focus s+6 s-6 ?81=1 ?81=0"},
      {"an on-screen control lets go of the code it pressed", "focus s+2 ?37=1 set2=65 s-2 ?37=0 ?65=0"},
      {"a control and a key of one code", "focus s+0 k+32 s-0 ?32=1 k-32 ?32=0"},
      {"a press alone and SDL's held state", "focus p32 ?32=1 ?32=0 h+32 ?32=1 h+32 h-32 ?32=0"},
      {"codes out of range are never down", "focus k+300 ?300=0 ?-1=0 ?0=0 s+9 ?32=0"},
  };
  for (const auto& c : cases) EXPECT_EQ(RunSteps(c.steps, c.keys), "") << c.what;
}

TEST(KeyModel, ThePlayersOwnKeysActWhereTheyAreNoGameKeys) {
  GameKeySet keys = kDefaultGameKeys;
  KeyModel m([&keys] { return keys; });
  EXPECT_TRUE(m.FullscreenKeyActs());
  EXPECT_TRUE(m.AltEnterActs());
  EXPECT_TRUE(m.ScreenshotKeyActs());
  EXPECT_TRUE(m.EscapePauses());
  keys = {122, 18, 37, 39, 40, 38, 27, 123};
  EXPECT_FALSE(m.FullscreenKeyActs());
  EXPECT_FALSE(m.AltEnterActs());
  EXPECT_FALSE(m.ScreenshotKeyActs());
  EXPECT_FALSE(m.EscapePauses());
}

namespace {

// What a listener hears.
struct Heard : KeyListener {
  std::vector<KeyIntake> intakes;
  std::vector<std::pair<int, KeyRead>> reads;
  void TookIn(const KeyIntake& in) override { intakes.push_back(in); }
  void Read(int vk, KeyRead how) override { reads.emplace_back(vk, how); }
};

}  // namespace

// At the end of each message step the model tells what it took in: the
// game's codes latched while not held, by the code the game asks for
// (Escape for the pause key, a pad's button for its key); and how each
// query read its key.
TEST(KeyModel, TellsAListenerWhatEachStepTookInAndEachQueryRead) {
  KeyModel m([] { return kDefaultGameKeys; });
  Heard h;
  m.Listen(&h);
  m.SetFocused(true);
  // A tap of Space and of Escape, Right held, an F12 press (no game key),
  // pad A pressed and let go.
  m.Press(32);
  m.Press(27);
  m.Press(39);
  m.Hold(39, true);
  m.Press(123);
  m.PadButton(1, PadControl::A, true);
  m.PadButton(1, PadControl::A, false);
  m.EndMessages();
  ASSERT_EQ(h.intakes.size(), 1u);
  EXPECT_TRUE(h.intakes[0].focused);
  EXPECT_FALSE(h.intakes[0].dropped);
  EXPECT_EQ(h.intakes[0].latched, (std::vector<int>{32, 81})) << "Space (and pad A, its key), Escape as Q";
  EXPECT_TRUE(m.KeyDown(32));
  EXPECT_FALSE(m.KeyDown(32));
  EXPECT_TRUE(m.KeyDown(39));
  EXPECT_TRUE(m.KeyDown(81));
  EXPECT_EQ(h.reads, (std::vector<std::pair<int, KeyRead>>{
                         {32, KeyRead::Latched}, {32, KeyRead::Up}, {39, KeyRead::Held}, {81, KeyRead::Latched}}));
  // The focus lost: the step says so, and nothing is latched.
  m.Press(38);
  m.Drop();
  m.SetFocused(false);
  m.EndMessages();
  ASSERT_EQ(h.intakes.size(), 2u);
  EXPECT_TRUE(h.intakes[1].dropped);
  EXPECT_FALSE(h.intakes[1].focused);
  EXPECT_TRUE(h.intakes[1].latched.empty());
  m.SetFocused(true);
  m.EndMessages();
  EXPECT_FALSE(h.intakes[2].dropped) << "once";
}
