// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "base/result.h"
#include "media/music/sequencer.h"

namespace lv {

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

}  // namespace lv
