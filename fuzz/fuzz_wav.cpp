// SPDX-License-Identifier: MIT
// The wave reader, which decides alone whether a wave plays: whatever it
// takes must lie within the file, decode to at least one frame, and read
// again the same from the copy the desktop's decoder is given.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "media/sound/wave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(lvfuzz::AsText(data, size));
  const lv::Result<lv::WaveLayout> read = lv::ReadWaveLayout(bytes);
  if (lv::WaveFault(bytes).has_value() == read.ok()) std::abort();
  if (!read) {
    if (read.problem().reason.empty() || lv::WaveMixerBytes(bytes) != 0) std::abort();
    return 0;
  }
  const lv::WaveLayout& w = read.value();
  if (w.frames == 0 || w.channels == 0 || w.rate == 0) std::abort();
  if (w.dataAt + w.dataSize > size || w.formatAt > size) std::abort();
  if (lv::WaveMixerBytes(w) == 0) std::abort();
  if (w.PlainPcm() &&
      lv::PlainPcmSamples(bytes, w).size() != w.frames * w.channels * (w.bits / 8u))
    std::abort();

  const lv::Result<lv::WaveLayout> again = lv::ReadWaveLayout(lv::CanonicalWave(bytes, w));
  if (!again) std::abort();
  const lv::WaveLayout& c = again.value();
  if (c.encoding != w.encoding || c.channels != w.channels || c.rate != w.rate || c.blockAlign != w.blockAlign ||
      c.bits != w.bits || c.samplesPerBlock != w.samplesPerBlock || c.dataSize != w.dataSize ||
      c.frames != w.frames)
    std::abort();
  return 0;
}
