// SPDX-License-Identifier: MIT
#pragma once
#include <memory>
#include <string>

#include "base/result.h"
#include "media/music/sequencer.h"
#include "media/sound/wave.h"
#include "platform/platform.h"

namespace lv {

// The rate the mixer opens at, and so the tune renders at.
inline constexpr int kMixerRate = 44100;

constexpr const char* kDefaultSoundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// FluidSynth as a plain synthesizer: our sequencer sends it every event.
class FluidSynthSynth : public MidiSynth {
 public:
  // The synthesizer with the soundfont loaded, or why not.
  static Result<std::unique_ptr<FluidSynthSynth>> Create(const std::string& soundfont, int sampleRate);
  ~FluidSynthSynth() override;
  void Message(uint8_t status, uint8_t data1, uint8_t data2) override;
  void AllNotesOff() override;
  void Reset() override;
  void Render(float* left, float* right, int frames) override;
  int ActiveVoices() const;
  // For measurements: the voice cap and FluidSynth's interpolation method
  // (0, 1, 4 or 7) of every channel. A Reset (and so a Seek) puts the
  // interpolation back to FluidSynth's default: apply after it.
  void Configure(int polyphony, int interpolation);

 private:
  FluidSynthSynth() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A wave file's samples in the open mixer's format (44.1 kHz 16-bit stereo
// when none is open), or why the file does not play.
Result<WaveCache::Samples> LoadMixerWave(const std::string& path);

// The desktop audio: waves through SDL2_mixer on one channel, the tune
// through our MCI interpreter, sequencer and FluidSynth, mixed in the
// mixer's music hook. Without a sound card it runs on SDL's dummy driver;
// without any audio output or soundfont the tune is silent but its device
// still keeps time.
std::unique_ptr<Audio> MakeSdlAudio(const std::string& soundfont);

}  // namespace lv
