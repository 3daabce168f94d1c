// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "base/files.h"
#include "media/music/silent_audio.h"
#include "media/music/mci.h"
#include "support/session.h"
#include "support/smf_builder.h"

namespace {

// A device whose state the test reads; a fake synthesizer in all but name.
struct FakeState {
  // Odd enough that a reply of "61234" can only come from the device; it is also the upper bound
  // for seeks.
  int64_t length = 61234;
  int64_t position = 0;
  bool playing = false;
  std::vector<std::string> calls;
  bool closed = false;
};

// Keeps only a reference to its state, which belongs to the driver, so a test can still read
// "closed" after the interpreter has destroyed the device. Position moves only by Seek or by the
// test's own hand: there is no clock here.
class FakeDevice : public lv::MusicDevice {
 public:
  explicit FakeDevice(FakeState& s) : s_(s) {}
  ~FakeDevice() override { s_.closed = true; }
  int64_t LengthMs() override { return s_.length; }
  int64_t PositionMs() override { return s_.position; }
  bool Playing() override { return s_.playing; }
  void Play() override {
    s_.calls.push_back("play");
    s_.playing = true;
  }
  void Stop() override {
    s_.calls.push_back("stop");
    s_.playing = false;
  }
  // Seeking also stops the playing, without a "stop" among the calls.
  void Seek(int64_t ms) override {
    s_.calls.push_back("seek " + std::to_string(ms));
    s_.playing = false;
    s_.position = ms;
  }

 private:
  FakeState& s_;
};

// Opens any path except one containing "missing", which fails as a file that could not be opened.
// All its devices share the one state, and nothing sets "closed" back to false on a second open.
class FakeDriver : public lv::MusicDriver {
 public:
  lv::Result<std::unique_ptr<lv::MusicDevice>> Open(const std::string& path) override {
    opened.push_back(path);
    if (path.find("missing") != std::string::npos) {
      lv::FileProblem missing{path, "No such file or directory", ENOENT};
      missing.opened = false;
      return missing;
    }
    return std::unique_ptr<lv::MusicDevice>(std::make_unique<FakeDevice>(state));
  }
  FakeState state;
  std::vector<std::string> opened;
};

// The driver is declared before the interpreter that is built on it, and so outlives it: a device
// still open at the end writes "closed" into the driver's state. The reply starts non-empty, so a
// command that should clear it has something to clear.
struct Mci {
  FakeDriver driver;
  lv::MciInterpreter mci{driver};
  std::string reply = "left over";
  int Send(const std::string& c) { return mci.Send(c, reply); }
};

// One tune's life from open to close. The quoted path holds a space and must reach the driver
// whole and without its quotes. The final list of calls shows that "notify" adds nothing, and that
// stop keeps the position at 1500 rather than seeking back.
TEST(MciInterpreter, CatalogueCommandsAgainstAFakeDevice) {
  Mci m;
  EXPECT_EQ(m.Send("open \"/games/My Game/tune.mid\" alias MIDIFILE"), 0);
  EXPECT_EQ(m.driver.opened, std::vector<std::string>{"/games/My Game/tune.mid"});
  EXPECT_EQ(m.reply, "");
  EXPECT_EQ(m.Send("set MIDIFILE time format milliseconds"), 0);
  EXPECT_EQ(m.reply, "");
  EXPECT_EQ(m.Send("status MIDIFILE length"), 0);
  EXPECT_EQ(m.reply, "61234");
  EXPECT_EQ(m.Send("seek MIDIFILE to 0"), 0);
  EXPECT_EQ(m.Send("play MIDIFILE notify"), 0);
  EXPECT_TRUE(m.driver.state.playing);
  m.driver.state.position = 1500;
  EXPECT_EQ(m.Send("status MIDIFILE position"), 0);
  EXPECT_EQ(m.reply, "1500");
  EXPECT_EQ(m.Send("stop MIDIFILE notify"), 0);
  EXPECT_FALSE(m.driver.state.playing);
  EXPECT_EQ(m.Send("status MIDIFILE position"), 0);
  EXPECT_EQ(m.reply, "1500");
  EXPECT_EQ(m.Send("status MIDIFILE mode"), 0);
  EXPECT_EQ(m.reply, "stopped");
  EXPECT_EQ(m.driver.state.calls, (std::vector<std::string>{"seek 0", "play", "stop"}));
  EXPECT_EQ(m.Send("close MIDIFILE"), 0);
  EXPECT_TRUE(m.driver.state.closed);
}

TEST(MciInterpreter, ClosedUnknownAndFailedAliasesGiveAnErrorAndAnEmptyReply) {
  Mci m;
  const char* commands[] = {"status MIDIFILE length", "status MIDIFILE position", "seek MIDIFILE to 0",
                            "play MIDIFILE notify",   "stop MIDIFILE notify",     "close MIDIFILE",
                            "set MIDIFILE time format milliseconds"};
  // Sends each command with a stale reply in place, so an error that leaves the old text behind is
  // caught as well as a wrong code. "when" names the stage in the failure message.
  auto allFail = [&](const char* when) {
    for (const char* c : commands) {
      m.reply = "stale";
      EXPECT_EQ(m.Send(c), lv::kMciErrInvalidDeviceName) << when << ": " << c;
      EXPECT_EQ(m.reply, "") << when << ": " << c;
    }
  };
  allFail("never opened");
  EXPECT_EQ(m.Send("open \"/x/missing.mid\" alias MIDIFILE"), lv::kMciErrFileNotFound);
  EXPECT_EQ(m.reply, "");
  allFail("failed open");
  ASSERT_EQ(m.Send("open \"/x/tune.mid\" alias MIDIFILE"), 0);
  ASSERT_EQ(m.Send("close MIDIFILE"), 0);
  allFail("closed");
  // Closing freed the alias, so the same open works again. With a device open, a different alias
  // must still be refused: the name is looked up, not just the presence of a device.
  ASSERT_EQ(m.Send("open \"/x/tune.mid\" alias MIDIFILE"), 0);
  m.reply = "stale";
  EXPECT_EQ(m.Send("status OTHER length"), lv::kMciErrInvalidDeviceName);
  EXPECT_EQ(m.reply, "");
}

// The device is opened first, so the errors come from the rest of each command and not from an
// unknown alias. The valid seek range here is 0 to 61234, which puts both -5 and 99999999 outside
// it. No row closes the device, and the last check relies on that.
TEST(MciInterpreter, MalformedCommandsAreErrorsNeverCrashes) {
  Mci m;
  ASSERT_EQ(m.Send("open \"/x/tune.mid\" alias MIDIFILE"), 0);
  const struct {
    const char* command;
    int error;
  } cases[] = {
      {"", lv::kMciErrMissingCommandString},
      {"   ", lv::kMciErrMissingCommandString},
      {"jump MIDIFILE", lv::kMciErrUnrecognizedCommand},
      {"status", lv::kMciErrMissingDeviceName},
      {"status MIDIFILE", lv::kMciErrMissingParameter},
      {"status MIDIFILE colour", lv::kMciErrUnsupportedFunction},
      {"set MIDIFILE time format frames", lv::kMciErrBadTimeFormat},
      {"seek MIDIFILE", lv::kMciErrMissingParameter},
      {"seek MIDIFILE to -5", lv::kMciErrOutOfRange},
      {"seek MIDIFILE to 99999999", lv::kMciErrOutOfRange},
      {"play MIDIFILE loudly", lv::kMciErrUnrecognizedKeyword},
      {"open \"/x/tune.mid\" alias MIDIFILE", lv::kMciErrDuplicateAlias},
  };
  for (const auto& c : cases) {
    m.reply = "stale";
    EXPECT_EQ(m.Send(c.command), c.error) << c.command;
    EXPECT_EQ(m.reply, "") << c.command;
  }
  // Keywords and aliases ignore letter case; "wait" and "notify" change nothing.
  EXPECT_EQ(m.Send("STATUS midifile LENGTH wait"), 0);
  EXPECT_EQ(m.reply, "61234");
}

// --- The headless device -------------------------------------------------

struct Silent {
  lvtest::TempDir dir;
  lv::SilentAudio audio;
  std::string reply;
  Silent() {
    // A song of 1000 ms, one of 2 ms and a file that is no song.
    std::string f = lvtest::Smf(0, 96, {lvtest::Track().NoteOn(0, 0, 60).NoteOff(192, 0, 60).End(0)});
    lv::WriteFileAtomic(dir / "tune.mid", f);
    // In the division 0xE728 the high byte is -25, for 25 frames a second, and 0x28 is 40 ticks a
    // frame: 1000 ticks a second, so one tick is 1 ms.
    lv::WriteFileAtomic(dir / "short.mid", lvtest::Smf(0, 0xE728, {lvtest::Track().End(2)}));
    lv::WriteFileAtomic(dir / "bad.mid", "not a tune");
  }
  int Send(const std::string& c) { return audio.SendMci(c, reply); }
  // Drops the error code; a failed query shows as an empty string.
  std::string Status(const std::string& what) {
    Send("status MIDIFILE " + what);
    return reply;
  }
  // A failed ASSERT leaves only this function, not the test that called it, so the test's own
  // checks still run after a failed open.
  void Open(const std::string& name) {
    ASSERT_EQ(Send("open \"" + (dir / name).string() + "\" alias MIDIFILE"), 0);
    ASSERT_EQ(Send("set MIDIFILE time format milliseconds"), 0);
  }
};

// Forty steps of 25 ms reach exactly 1000. The 41st must not go past it, and by then the device
// reports itself stopped.
TEST(SilentMusicDevice, PlayInOnePassIsAt25InTheNextAndStopsAtTheLength) {
  Silent s;
  s.Open("tune.mid");
  EXPECT_EQ(s.Status("length"), "1000");
  EXPECT_EQ(s.Status("position"), "0");
  s.audio.AdvanceClock(25);  // not playing: time does not move
  EXPECT_EQ(s.Status("position"), "0");
  s.Send("seek MIDIFILE to 0");
  s.Send("play MIDIFILE notify");  // pass k
  EXPECT_EQ(s.Status("position"), "0");
  // Position is checked after each step, so a step that is late, doubled or lost shows at the pass
  // where it happens.
  for (int pass = 1; pass <= 40; ++pass) {
    s.audio.AdvanceClock(25);
    EXPECT_EQ(s.Status("position"), std::to_string(25 * pass)) << pass;
  }
  s.audio.AdvanceClock(25);
  EXPECT_EQ(s.Status("position"), "1000");
  EXPECT_EQ(s.Status("mode"), "stopped");
}

// Four steps give 100, and the step taken while stopped adds nothing. Play then resumes from
// there, so one more step reads 125 and not 25.
TEST(SilentMusicDevice, StopKeepsSeekZeroesPlayContinues) {
  Silent s;
  s.Open("tune.mid");
  s.Send("play MIDIFILE notify");
  for (int i = 0; i < 4; ++i) s.audio.AdvanceClock(25);
  s.Send("stop MIDIFILE notify");
  s.audio.AdvanceClock(25);
  EXPECT_EQ(s.Status("position"), "100");
  s.Send("play MIDIFILE notify");
  s.audio.AdvanceClock(25);
  EXPECT_EQ(s.Status("position"), "125");
  s.Send("seek MIDIFILE to 0");
  EXPECT_EQ(s.Status("position"), "0");
  s.audio.AdvanceClock(25);  // a seek stops the tune
  EXPECT_EQ(s.Status("position"), "0");
}

TEST(SilentMusicDevice, FractionalLengthsReadRoundedDown) {
  Silent s;
  s.Open("short.mid");  // 2 ticks at 25 fps x 40 = 2 ms
  EXPECT_EQ(s.Status("length"), "2");
  s.Send("play MIDIFILE notify");
  // A step far longer than the tune: the position must end at the length, 2, and not at 25.
  s.audio.AdvanceClock(25);
  EXPECT_EQ(s.Status("position"), "2");
}

// Two ways to fail: a file that is there but is no tune, and a name that was never written.
// Neither may leave the alias half registered, so even close must fail afterwards.
TEST(SilentMusicDevice, AFailedOpenLeavesEveryLaterCommandFailingEmpty) {
  for (const char* name : {"bad.mid", "nothing-here.mid"}) {
    Silent s;
    EXPECT_NE(s.Send("open \"" + (s.dir / name).string() + "\" alias MIDIFILE"), 0) << name;
    for (const char* c : {"set MIDIFILE time format milliseconds", "status MIDIFILE length", "seek MIDIFILE to 0",
                          "play MIDIFILE notify", "status MIDIFILE position", "stop MIDIFILE notify",
                          "close MIDIFILE"}) {
      s.reply = "x";
      EXPECT_NE(s.Send(c), 0) << name << ": " << c;
      EXPECT_EQ(s.reply, "") << name << ": " << c;
    }
  }
}

// Does not say which files open, only that the two answers agree: after a successful open the
// length reads as some text, if only "0", and after a refusal the reply is empty. A new device for
// each file keeps the alias free.
TEST(SilentMusicDevice, EveryTestFileOpensOrIsRefused) {
  for (const auto& entry : std::filesystem::directory_iterator(lvtest::DataDir() / "midi")) {
    if (entry.path().extension() != ".mid") continue;
    lv::SilentAudio audio;
    std::string reply;
    int rc = audio.SendMci("open \"" + entry.path().string() + "\" alias MIDIFILE", reply);
    audio.SendMci("status MIDIFILE length", reply);
    if (rc == 0)
      EXPECT_FALSE(reply.empty()) << entry.path();
    else
      EXPECT_EQ(reply, "") << entry.path();
  }
}

}  // namespace
