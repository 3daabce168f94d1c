// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/music/sequencer.h"
#include "support/smf_builder.h"

namespace {

using lvtest::Smf;
using lvtest::Track;

// Records each call with the frame it came before.
class RecordingSynth : public lv::MidiSynth {
 public:
  // The second data byte is dropped, so the expected logs say nothing about velocity.
  void Message(uint8_t status, uint8_t d1, uint8_t) override { log.push_back(Entry{frame, status, d1}); }
  // 0xFF and 0xFE stand in the log for calls that carry no message; channel messages end at 0xEF,
  // so neither can be mistaken for one.
  void AllNotesOff() override { log.push_back(Entry{frame, 0xFF, 0}); }
  void Reset() override { log.push_back(Entry{frame, 0xFE, 0}); }
  void Render(float* l, float* r, int frames) override {
    for (int i = 0; i < frames; ++i) l[i] = r[i] = 0.25f;
    // Time moves only here, so a message is logged with its exact frame only if the sequencer cuts
    // a block at each event.
    frame += frames;
  }
  struct Entry {
    int64_t frame;
    int status;
    int data1;
    bool operator==(const Entry&) const = default;
  };
  std::vector<Entry> log;
  int64_t frame = 0;
};

// At the default rate one frame is one millisecond, so frames and song times compare directly. A
// file that fails to parse marks the test failed and gives an empty song, as ASSERT cannot be used
// in a function that returns a value.
lv::Sequencer MakeSequencer(const std::string& file, int rate = 1000) {
  lv::Result<lv::MidiSong> read = lv::ParseMidi(file);
  EXPECT_TRUE(read) << read.ErrorText();
  lv::MidiSong song = read ? std::move(read.value()) : lv::MidiSong{};
  return lv::Sequencer(std::move(song), rate);
}

// A program change, a note at 0 ms held 500 ms, a note at 750 ms; 1000 ms long.
std::string Tune() {
  // Times are deltas in ticks, 96 to a quarter note, which lasts 500 ms at MIDI's default tempo:
  // 96 ticks reach 500 ms, 48 more 750, 24 more 875, and the last 24 end the song at 1000.
  return Smf(0, 96,
             {Track().Event(0, {0xC0, 5}).NoteOn(0, 0, 60).NoteOff(96, 0, 60).NoteOn(48, 0, 62).NoteOff(24, 0, 62).End(24)});
}

// Rounds up to whole blocks: 1100 frames in blocks of 64 become 18 blocks, 1152 frames.
void Feed(lv::Sequencer& seq, RecordingSynth& synth, int frames, int block) {
  std::vector<float> l(static_cast<size_t>(block)), r(static_cast<size_t>(block));
  for (int done = 0; done < frames; done += block) seq.Render(&synth, l.data(), r.data(), block);
}

TEST(MidiSequencer, EventsFallOnTheirFramesWhateverTheBlockSize) {
  for (int block : {1, 7, 64, 1024}) {
    lv::Sequencer seq = MakeSequencer(Tune());
    RecordingSynth synth;
    seq.Play();
    Feed(seq, synth, 1100, block);
    using E = RecordingSynth::Entry;
    const std::vector<E> want = {{0, 0xC0, 5}, {0, 0x90, 60}, {500, 0x80, 60}, {750, 0x90, 62},
                                 {875, 0x80, 62}, {1000, 0xFF, 0}};
    EXPECT_EQ(synth.log, want) << "block " << block;
    EXPECT_FALSE(seq.Playing());
    EXPECT_EQ(seq.PositionFloorMs(), 1000);
  }
}

TEST(MidiSequencer, PlaysOnceToTheEndAndStaysThere) {
  lv::Sequencer seq = MakeSequencer(Tune(), 44100);
  RecordingSynth synth;
  seq.Play();
  Feed(seq, synth, 44100 * 2, 1024);
  EXPECT_FALSE(seq.Playing());
  EXPECT_EQ(seq.PositionFloorMs(), 1000);
  EXPECT_DOUBLE_EQ(seq.PositionMs(), 1000.0);
  size_t events = synth.log.size();
  seq.Play();  // at the end: nothing more to play
  Feed(seq, synth, 4096, 1024);
  EXPECT_EQ(synth.log.size(), events);
  EXPECT_EQ(seq.PositionFloorMs(), 1000);
}

TEST(MidiSequencer, StopKeepsThePositionAndSilencesNotesPlayGoesOn) {
  lv::Sequencer seq = MakeSequencer(Tune());
  RecordingSynth synth;
  seq.Play();
  Feed(seq, synth, 300, 10);
  seq.Stop();
  EXPECT_EQ(seq.PositionFloorMs(), 300);
  Feed(seq, synth, 200, 10);  // stopped: time does not move, the synth still rings out
  EXPECT_EQ(seq.PositionFloorMs(), 300);
  ASSERT_FALSE(synth.log.empty());
  EXPECT_EQ(synth.log.back().status, 0xFF);  // all notes off once, at the stop
  seq.Play();
  Feed(seq, synth, 210, 10);
  EXPECT_EQ(seq.PositionFloorMs(), 510);
  EXPECT_EQ(synth.log.back().status, 0x80);  // the held note's own end, at 500 ms of the song
}

TEST(MidiSequencer, SeekStopsResetsAndRestoresProgramsBeforeThePoint) {
  lv::Sequencer seq = MakeSequencer(Tune());
  RecordingSynth synth;
  seq.Play();
  Feed(seq, synth, 600, 100);
  synth.log.clear();
  seq.Seek(0, &synth);
  EXPECT_FALSE(seq.Playing());
  EXPECT_EQ(seq.PositionFloorMs(), 0);
  using E = RecordingSynth::Entry;
  // Seek renders nothing, so the frame stays at 600. The program change at 0 ms does not lie
  // before a seek point of 0, so it is not replayed here.
  EXPECT_EQ(synth.log, (std::vector<E>{{600, 0xFF, 0}, {600, 0xFE, 0}}));
  synth.log.clear();
  seq.Seek(700, &synth);  // the program change is replayed, the notes are not
  EXPECT_EQ(synth.log, (std::vector<E>{{600, 0xFF, 0}, {600, 0xFE, 0}, {600, 0xC0, 5}}));
  EXPECT_EQ(seq.PositionFloorMs(), 700);
  seq.Seek(5000, &synth);
  EXPECT_EQ(seq.PositionFloorMs(), 1000);
}

TEST(MidiSequencer, WithoutASynthTheTuneStillKeepsTime) {
  lv::Sequencer seq = MakeSequencer(Tune(), 44100);
  std::vector<float> l(1024, 1.0f), r(1024, 1.0f);
  seq.Play();
  for (int i = 0; i < 22; ++i) seq.Render(nullptr, l.data(), r.data(), 1024);
  // 22528 frames are 510.8 ms, so 510 is due; rounding each block down to 23 ms would give 506.
  EXPECT_EQ(seq.PositionFloorMs(), 22 * 1024 * 1000 / 44100);
  // The buffers start at 1, so a zero shows that silence was written and not just left out.
  EXPECT_EQ(l[0], 0.0f);
}

}  // namespace
