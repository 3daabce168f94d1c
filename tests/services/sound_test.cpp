// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/files.h"
#include "media/music/silent_audio.h"
#include "scenes/scenes.h"
#include "services/sound.h"
#include "support/paths.h"
#include "support/play_game.h"
#include "support/session.h"
#include "support/smf_builder.h"

namespace {

// Answers every command with a reply the test chooses.
class ScriptedAudio : public lv::Audio {
 public:
  void PlayWave(const std::string& p) override { waves.push_back(p); }
  int SendMci(const std::string&, std::string& r) override {
    r = reply;
    return rc;
  }
  std::vector<std::string> waves;
  std::string reply;
  int rc = 0;
};

struct SoundGame {
  lv::Platform platform;
  // Not owned: the platform holds the device, and the pointer is taken before the move so that
  // tests can still set replies and read the recorded waves.
  ScriptedAudio* audio;
  lv::Game game{platform};
  lv::GameState& s = game.state;
  SoundGame() {
    auto a = std::make_unique<ScriptedAudio>();
    audio = a.get();
    platform.audio = std::move(a);
    platform.logEnabled = true;
    game.env.home = "/opt/leapvista";
    s.SoundOn = -1;
  }
};

TEST(SoundEffects, WavesPlayOnlyWhileSoundIsOn) {
  SoundGame g;
  lv::PlayEffect(g.game, "/g/jump.wav");
  g.s.SoundOn = 0;
  lv::PlayEffect(g.game, "/g/stomp.wav");
  lv::PlayMenuSound(g.game, "x.wav");
  EXPECT_EQ(g.audio->waves, std::vector<std::string>{"/g/jump.wav"});
}

// The cursor sound decides whether a menu sound plays, and the name given decides which. An empty
// name therefore still plays the bare folder path, while an empty cursor sound silences a valid
// name.
TEST(SoundEffects, MenuSoundsFollowTheCursorSoundWhicheverNameIsGiven) {
  const struct {
    const char* name;
    int16_t loaded;
    const char* cursor;
    const char* given;
    std::vector<std::string> played;
  } cases[] = {
      {"no game: the built-in sound", 0, "c.wav", "d.wav", {"/opt/leapvista/system/select.wav"}},
      {"game with a cursor sound", 1, "c.wav", "d.wav", {"/games/a/d.wav"}},
      {"empty decide sound: the bare folder", 1, "c.wav", "", {"/games/a/"}},
      {"no cursor sound: no menu sound at all", 1, "", "d.wav", {}},
  };
  for (const auto& c : cases) {
    SoundGame g;
    g.s.GameLoaded = c.loaded;
    g.s.GameFolder = "/games/a/";
    g.s.CursorSound = c.cursor;
    lv::PlayMenuSound(g.game, c.given);
    EXPECT_EQ(g.audio->waves, c.played) << c.name;
  }
}

TEST(SoundEffects, BuiltInMenuSoundIsInstalledBesideTheProgram) {
  const std::string bytes =
      lvtest::ReadText(std::filesystem::path(lvtest::PlayerExe()).parent_path() / "system" / "select.wav");
  // A plain WAV header takes 44 bytes, so a longer file has sample data too. Stopping here also
  // keeps the substr calls below within the string.
  ASSERT_GT(bytes.size(), 44u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
}

TEST(SoundEffects, ReplyBufferHoldsTheReplyThenNulsAndReadsAsANumber) {
  SoundGame g;
  g.audio->reply = " 12 345";
  lv::SendMci(g.game, "status MIDIFILE length");
  ASSERT_EQ(g.s.MciReply.size(), 255u);
  // The length 8 is passed explicitly because a string built from the literal alone would stop at
  // the NUL. Reading the number skips the spaces, so " 12 345" gives 12345.
  EXPECT_EQ(g.s.MciReply.substr(0, 8), std::string(" 12 345\0", 8));
  EXPECT_EQ(lv::MciReplyNumber(g.game), 12345);
  // A failed command leaves an empty reply: the old number is gone.
  g.audio->reply = "";
  g.audio->rc = 263;
  EXPECT_EQ(lv::SendMci(g.game, "status MIDIFILE length"), 263);
  EXPECT_EQ(g.s.MciReply, std::string(255, '\0'));
  EXPECT_EQ(lv::MciReplyNumber(g.game), 0);
  // A reply longer than the buffer keeps 254 characters and its NUL.
  g.audio->rc = 0;
  g.audio->reply = std::string(300, '7');
  lv::SendMci(g.game, "status MIDIFILE position");
  EXPECT_EQ(g.s.MciReply.size(), 255u);
  EXPECT_EQ(g.s.MciReply.find('\0'), 254u);
}

TEST(SoundEffects, CloseMusicSendsTheCloseCommand) {
  SoundGame g;
  lv::CloseMusic(g.game);
  EXPECT_EQ(g.platform.log.mci, std::vector<std::string>{"close MIDIFILE"});
}

// The play scene's loop check against the headless music device: the tune
// is polled every frame and restarts in the frame its position reaches the
// length.
struct LoopStage {
  lvtest::TempDir dir;
  lvtest::PlayGame g{{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}}};
  explicit LoopStage(int lengthMs) {
    // SMPTE 25 x 40: one tick per millisecond.
    lv::WriteFileAtomic(dir / "t.mid", lvtest::Smf(0, 0xE728, {lvtest::Track().End(static_cast<uint32_t>(lengthMs))}));
    g.platform.audio = std::make_unique<lv::SilentAudio>();
    g.PlaceHero(64, 0);
    lv::SendMci(g.game, "open \"" + (dir / "t.mid").string() + "\" alias MIDIFILE");
    lv::SendMci(g.game, "status MIDIFILE length");
    // Read directly after the length command, because the play command below overwrites the reply.
    g.s.MusicLength = static_cast<int32_t>(lv::MciReplyNumber(g.game));
    g.s.MusicReady = -1;
    lv::SendMci(g.game, "play MIDIFILE notify");
  }
  // One pass: the frame, then the main loop's sleep step.
  std::vector<std::string> Pass() {
    // Cleared first, so that the returned list holds the commands of this pass alone.
    g.platform.log.Clear();
    g.Frame();
    // Moving the clock after the frame means that pass n sees position 25 * (n - 1) until the tune
    // restarts.
    g.platform.audio->AdvanceClock(25);
    return g.platform.log.mci;
  }
};

TEST(SoundLoop, TuneRestartsInThePassItsPositionReachesTheLengthNotOneMsShort) {
  const std::vector<std::string> poll = {"status MIDIFILE position"};
  const std::vector<std::string> restart = {"status MIDIFILE position", "seek MIDIFILE to 0", "play MIDIFILE notify"};
  {
    LoopStage st(100);  // position 0, 25, 50, 75, then 100 in the fifth pass
    for (int i = 0; i < 4; ++i) EXPECT_EQ(st.Pass(), poll) << i;
    EXPECT_EQ(st.Pass(), restart);
    EXPECT_EQ(st.Pass(), poll);  // back at 0, then 25
  }
  {
    // Passes one to five see 0, 25, 50, 75 and 100, all below 101, so they only poll. The restart
    // falls in the sixth pass, after another 25 ms.
    LoopStage st(101);  // 100 is one short: the restart waits a pass
    for (int i = 0; i < 5; ++i) EXPECT_EQ(st.Pass(), poll) << i;
    EXPECT_EQ(st.Pass(), restart);
  }
}

}  // namespace
