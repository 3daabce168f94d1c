// SPDX-License-Identifier: MIT
#pragma once
// The tunes of an audio output that renders on a thread of its own: the
// game thread's MCI calls step the sequencers and queue what they ask of
// the synthesizer; the audio thread renders. Nothing here knows the output
// (the desktop's is SDL's music hook; a host that pulls frames would call
// Render from its own audio callback).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "media/music/mci.h"
#include "media/music/sequencer.h"

namespace lv {

// The most synthesizer messages handed to the synthesizer in one Render: a
// real tune sends a few hundred at its busiest. A burst above it is spread
// over the renders that follow, so that no pass of the audio thread runs
// long (the game thread's calls wait for a pass to end).
constexpr size_t kSynthMessagesPerPass = 4096;

// A synthesizer call, waiting for the audio thread.
struct SynthOp {
  enum Kind : uint8_t { kMessage, kAllNotesOff, kReset } kind;
  uint8_t status, data1, data2;
};

// Output the sequencer asked for after the first `opsBefore` calls.
struct RenderMark {
  size_t opsBefore;
  float* left;
  float* right;
  int frames;
};

// What the sequencers see of the synthesizer: their calls are queued, under
// the lock the game thread's MCI calls take, and the synthesizer runs them
// on the audio thread with the lock released. So no MCI call waits on a
// render.
class QueuedSynth : public MidiSynth {
 public:
  std::vector<SynthOp> ops;
  std::vector<RenderMark> marks;
  void Message(uint8_t status, uint8_t d1, uint8_t d2) override {
    ops.push_back({SynthOp::kMessage, status, d1, d2});
  }
  void AllNotesOff() override { ops.push_back({SynthOp::kAllNotesOff, 0, 0, 0}); }
  void Reset() override {
    // Nothing queued before a reset would sound.
    if (marks.empty()) ops.clear();
    ops.push_back({SynthOp::kReset, 0, 0, 0});
  }
  void Render(float* left, float* right, int frames) override { marks.push_back({ops.size(), left, right, frames}); }
};

class TuneMixer;

// A tune played by the sequencer in the mixer's Render.
class SequencedDevice : public MusicDevice {
 public:
  SequencedDevice(TuneMixer& mixer, MidiSong song);
  ~SequencedDevice() override;
  int64_t LengthMs() override { return length_; }
  int64_t PositionMs() override;
  bool Playing() override;
  void Play() override;
  void Stop() override;
  void Seek(int64_t ms) override;

  Sequencer seq;

 private:
  TuneMixer& mixer_;
  int64_t length_;
};

class TuneMixer {
 public:
  explicit TuneMixer(int sampleRate) : rate_(sampleRate) {}
  // The synthesizer the newest tune drives, set before the first Render and
  // then the audio thread's alone; without one every tune keeps time
  // silently.
  void SetSynth(std::unique_ptr<MidiSynth> synth) { synth_ = std::move(synth); }
  int SampleRate() const { return rate_; }

  // The audio thread: steps every open tune by `frames` and writes the
  // sounding one's output into `left` and `right`, which the caller clears.
  void Render(float* left, float* right, int frames);

 private:
  friend class SequencedDevice;
  // The newest open tune drives the synthesizer; any older one keeps time
  // silently.
  MidiSynth* SynthFor(const SequencedDevice* d) {
    return synth_ && !live_.empty() && live_.back() == d ? &queued_ : nullptr;
  }
  void Feed(size_t from, size_t to);
  void RunBacklog(size_t& budget);

  int rate_;
  // The sequencers and the queue, between the audio thread and the game
  // thread; held for a sequencer's step, never for a render.
  std::mutex mu_;
  std::vector<SequencedDevice*> live_;
  QueuedSynth queued_;
  std::unique_ptr<MidiSynth> synth_;
  // The audio thread's own: a pass's calls and marks, the calls held over
  // from earlier passes, and the output of the silent tunes.
  std::vector<SynthOp> ops_;
  std::vector<RenderMark> marks_;
  std::deque<SynthOp> backlog_;
  std::vector<float> scratch_;
};

}  // namespace lv
