// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "base/report.h"
#include "desktop/audio.h"
#include "support/session.h"

namespace {

// SDL's dummy driver: no sound card needed, the callback still runs in real
// time, so the tune's device keeps time as on a desktop.
std::unique_ptr<lv::Audio> DummyAudio(const std::string& soundfont = lv::kDefaultSoundfont) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  return lv::MakeSdlAudio(soundfont);
}

int64_t Number(lv::Audio& a, const std::string& command) {
  std::string reply;
  EXPECT_EQ(a.SendMci(command, reply), 0) << command;
  return reply.empty() ? -1 : std::stoll(reply);
}

TEST(MciSdlAudio, EveryTestWaveAndAMissingNamePlaysOrFallsBackWithoutHarm) {
  auto audio = DummyAudio();
  for (const auto& entry : std::filesystem::directory_iterator(lvtest::DataDir() / "wav"))
    if (entry.path().extension() == ".wav") audio->PlayWave(entry.path().string());
  audio->PlayWave((lvtest::DataDir() / "wav" / "no-such-sound.wav").string());
  audio->PlayWave(lvtest::DataDir().string() + "/");  // a folder, as an empty sound name gives
  audio->PlayWave((lvtest::DataDir() / "wav" / "coin.wav").string());  // cached, plays again
}

void TuneKeepsTime(lv::Audio& a) {
  std::string reply;
  std::string path = (lvtest::DataDir() / "midi" / "test-c-major-scale.mid").string();
  ASSERT_EQ(a.SendMci("open \"" + path + "\" alias MIDIFILE", reply), 0);
  ASSERT_EQ(a.SendMci("set MIDIFILE time format milliseconds", reply), 0);
  EXPECT_EQ(Number(a, "status MIDIFILE length"), 4000);
  EXPECT_EQ(Number(a, "status MIDIFILE position"), 0);
  // The position grows in real time: past a second soon (the wait is loose,
  // for a loaded machine), and not ahead of the wall clock since play by
  // more than the audio buffers it renders ahead.
  using Clock = std::chrono::steady_clock;
  const auto played = Clock::now();
  a.SendMci("play MIDIFILE notify", reply);
  int64_t p = 0;
  while ((p = Number(a, "status MIDIFILE position")) <= 1000 && Clock::now() - played < std::chrono::seconds(10))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - played).count();
  EXPECT_GT(p, 1000);
  EXPECT_LE(p, since + 200) << "the tune ran ahead of the clock";
  a.SendMci("stop MIDIFILE notify", reply);
  int64_t stopped = Number(a, "status MIDIFILE position");
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(Number(a, "status MIDIFILE position"), stopped);
  a.SendMci("seek MIDIFILE to 0", reply);
  EXPECT_EQ(Number(a, "status MIDIFILE position"), 0);
  EXPECT_EQ(a.SendMci("close MIDIFILE", reply), 0);
  EXPECT_NE(a.SendMci("status MIDIFILE position", reply), 0);
  EXPECT_EQ(reply, "");
}

TEST(MciSdlAudio, TheTuneKeepsTimeStopsAndSeeks) {
  auto audio = DummyAudio();
  TuneKeepsTime(*audio);
}

TEST(MciSdlAudio, WithoutASoundfontTheTuneIsSilentButStillAnswers) {
  auto audio = DummyAudio("/nonexistent/none.sf2");
  TuneKeepsTime(*audio);
}

}  // namespace

namespace {

std::string LinesOf(const std::function<void()>& run) {
  std::string lines;
  lv::ReportSink old = lv::SetReportSink([&](const std::string& t) { lines += t; });
  run();
  lv::SetReportSink(old);
  return lines;
}

TEST(MciSdlAudio, AWaveThatDoesNotPlaySaysWhyOnceAndASoundfontThatIsMissingSaysSo) {
  std::unique_ptr<lv::Audio> audio;
  const std::string noFont = LinesOf([&] { audio = DummyAudio("/nonexistent/font.sf2"); });
  EXPECT_NE(noFont.find("leapvista: cannot open the soundfont /nonexistent/font.sf2; the tune is silent\n"),
            std::string::npos)
      << noFont;
  const std::string folder = lvtest::DataDir().string() + "/wav";
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {(lvtest::DataDir() / "wav" / "no-such-sound.wav").string(), "no such file"},
      {folder, "is a folder, not a file"},
      {(lvtest::DataDir() / "midi" / "test-c-major-scale.mid").string(), "not a wave file (no RIFF WAVE header)"},
  };
  for (const auto& c : cases) {
    const std::string lines = LinesOf([&] {
      audio->PlayWave(c.path);
      audio->PlayWave(c.path);  // known by now: not said again
    });
    EXPECT_EQ(lines, "leapvista: cannot play the sound " + c.path + ": " + c.reason + "; playing the default sound\n");
  }
}

}  // namespace
