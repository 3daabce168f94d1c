// SPDX-License-Identifier: MIT
#include "media/music/tune_mixer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/smf_builder.h"

namespace {

using lvtest::Smf;
using lvtest::Track;

// Counts what reaches the synthesizer, per kind, and writes a constant.
struct CountingSynth : lv::MidiSynth {
  int noteOns = 0, allOff = 0, resets = 0, renders = 0;
  void Message(uint8_t status, uint8_t, uint8_t) override { noteOns += (status & 0xF0) == 0x90; }
  void AllNotesOff() override { ++allOff; }
  void Reset() override { ++resets; }
  void Render(float* l, float* r, int frames) override {
    ++renders;
    for (int i = 0; i < frames; ++i) l[i] = r[i] = 0.5f;
  }
};

// `notes` note-ons at 0 ms, then a second of nothing (96 ticks at 120 bpm
// is half a second).
lv::MidiSong Burst(int notes) {
  Track t;
  for (int i = 0; i < notes; ++i) t.NoteOn(0, i % 16, 40 + i % 40);
  lv::Result<lv::MidiSong> song = lv::ParseMidi(Smf(0, 96, {t.End(192)}));
  EXPECT_TRUE(song) << song.ErrorText();
  return song ? std::move(song.value()) : lv::MidiSong{};
}

struct Mixer {
  lv::TuneMixer tunes{1000};
  CountingSynth* synth;
  std::vector<float> l = std::vector<float>(100), r = std::vector<float>(100);
  Mixer() {
    auto s = std::make_unique<CountingSynth>();
    synth = s.get();
    tunes.SetSynth(std::move(s));
  }
  void Pass() {
    std::fill(l.begin(), l.end(), 0.0f);
    std::fill(r.begin(), r.end(), 0.0f);
    tunes.Render(l.data(), r.data(), 100);
  }
};

TEST(TuneMixer, ABurstAboveTheBudgetIsSpreadOverThePassesThatFollow) {
  Mixer m;
  lv::SequencedDevice tune(m.tunes, Burst(5000));
  tune.Play();
  m.Pass();
  EXPECT_LE(m.synth->noteOns, static_cast<int>(lv::kSynthMessagesPerPass));
  EXPECT_GT(m.synth->noteOns, 0);
  EXPECT_EQ(m.l[0], 0.5f);  // the synthesizer's output reaches the caller's buffer
  m.Pass();
  EXPECT_EQ(m.synth->noteOns, 5000);
}

TEST(TuneMixer, AStopDropsTheNotesHeldOverFromABurst) {
  Mixer m;
  lv::SequencedDevice tune(m.tunes, Burst(5000));
  tune.Play();
  m.Pass();
  const int started = m.synth->noteOns;
  tune.Stop();
  m.Pass();
  m.Pass();
  EXPECT_EQ(m.synth->noteOns, started);
  EXPECT_GE(m.synth->allOff, 1);
}

TEST(TuneMixer, OnlyTheNewestTuneSoundsAndAnOlderOneKeepsTime) {
  Mixer m;
  auto older = std::make_unique<lv::SequencedDevice>(m.tunes, Burst(3));
  older->Play();
  {
    lv::SequencedDevice newer(m.tunes, Burst(5));
    for (int i = 0; i < 3; ++i) m.Pass();
    EXPECT_EQ(m.synth->noteOns, 0);  // the newer one is not playing; the older one is silent
    EXPECT_EQ(older->PositionMs(), 300);
    newer.Play();
    m.Pass();
    EXPECT_EQ(m.synth->noteOns, 5);
  }
  // Closed: the older tune drives the synthesizer again, from where it is.
  older->Seek(0);
  older->Play();
  m.Pass();
  EXPECT_EQ(m.synth->noteOns, 8);
}

}  // namespace
