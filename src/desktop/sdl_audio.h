// SPDX-License-Identifier: MIT
#pragma once
// The desktop audio's own parts, shared by its files: the game thread's side
// in audio.cpp, the audio thread's in audio_hook.cpp. Nothing else uses them.
#include <SDL.h>
#include <SDL_mixer.h>

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "desktop/audio.h"
#include "media/music/mci.h"
#include "media/sound/wave.h"

namespace lv::sdl_audio {

constexpr int kBufferFrames = 1024;

class SdlAudio;

// The most synthesizer messages the audio hook hands FluidSynth in one pass
// (1,024 frames): a real tune sends a few hundred at its busiest. A burst
// above it is spread over the passes that follow, so that no pass of the
// audio thread runs long (the mixer's own calls from the game thread wait
// for a pass to end).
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
// the lock the game thread's MCI calls take, and FluidSynth runs them on
// the audio thread with the lock released. So no MCI call waits on a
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

// A tune played by the sequencer in the audio hook.
class SequencedDevice : public MusicDevice {
 public:
  SequencedDevice(SdlAudio& audio, MidiSong song);
  ~SequencedDevice() override;
  int64_t LengthMs() override { return length_; }
  int64_t PositionMs() override;
  bool Playing() override;
  void Play() override;
  void Stop() override;
  void Seek(int64_t ms) override;

  Sequencer seq;

 private:
  SdlAudio& audio_;
  int64_t length_;
};

class SdlAudio : public Audio {
 public:
  explicit SdlAudio(const std::string& soundfont) : driver_(*this), mci_(driver_) { Start(soundfont); }
  ~SdlAudio() override;

  void PlayWave(const std::string& path) override;
  int SendMci(const std::string& command, std::string& reply) override;

  // The sequencers and the queue, between the hook and the game thread;
  // held for a sequencer's step, never for a render.
  std::mutex mu;
  std::vector<SequencedDevice*> live;
  QueuedSynth queued;
  std::unique_ptr<FluidSynthSynth> synth;  // the audio thread's alone once the hook runs

  // The newest open tune drives the synthesizer; any older one keeps time
  // silently.
  MidiSynth* SynthFor(const SequencedDevice* d) {
    return synth && !live.empty() && live.back() == d ? &queued : nullptr;
  }

 private:
  class Driver : public MusicDriver {
   public:
    explicit Driver(SdlAudio& a) : a_(a) {}
    std::unique_ptr<MusicDevice> Open(const std::string& path, int& error) override {
      Result<MidiSong> song = LoadSong(path);
      if (!song) {
        error = TuneOpenError(song.problem());
        return nullptr;
      }
      error = kMciOk;
      if (!a_.mixerOpen_) return std::make_unique<ClockedMusicDevice>(song.value());
      return std::make_unique<SequencedDevice>(a_, std::move(song.value()));
    }

   private:
    SdlAudio& a_;
  };

  void Start(const std::string& soundfont);
  bool OpenMixer();
  void MakeBeep();
  static void Hook(void* self, Uint8* stream, int len);

  bool sdlInit_ = false;
  bool mixerOpen_ = false;
  WaveCache waves_{kWaveCacheLimit};
  Mix_Chunk* playingChunk_ = nullptr;  // the last wave started, over playingSamples_
  WaveCache::Samples playingSamples_;
  std::vector<int16_t> beepSamples_;
  Mix_Chunk* beep_ = nullptr;
  std::vector<float> left_, right_, scratch_;
  // The audio thread's own: a pass's calls and marks, and the calls held
  // over from earlier passes.
  std::vector<SynthOp> ops_;
  std::vector<RenderMark> marks_;
  std::deque<SynthOp> backlog_;
  void Feed(size_t from, size_t to);
  void RunBacklog(size_t& budget);
  std::chrono::steady_clock::time_point lastCommand_ = std::chrono::steady_clock::now();
  Driver driver_;
  MciInterpreter mci_;  // last: its devices unregister from `live` when it goes
};

}  // namespace lv::sdl_audio
