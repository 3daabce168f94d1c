// SPDX-License-Identifier: MIT
#pragma once
#include <memory>
#include <string>

#include "base/result.h"
#include "media/music/fluidsynth/fluid_synth.h"
#include "media/sound/wave.h"
#include "platform/platform.h"

namespace lv {

// The rate the mixer opens at, and so the tune renders at.
inline constexpr int kMixerRate = 44100;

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
