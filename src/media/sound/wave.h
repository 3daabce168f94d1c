// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace lv {

// Wave sound files, read once by chunks as SDL's wave loader reads them: the
// player, the mixer's bound and the checker all take the same format and
// data chunks, so no header can make them disagree.

// Format tags of the encodings that play.
inline constexpr uint16_t kWavePcm = 0x0001;
inline constexpr uint16_t kWaveMsAdpcm = 0x0002;
inline constexpr uint16_t kWaveFloat = 0x0003;
inline constexpr uint16_t kWaveALaw = 0x0006;
inline constexpr uint16_t kWaveMuLaw = 0x0007;
inline constexpr uint16_t kWaveImaAdpcm = 0x0011;

struct WaveLayout {
  uint16_t encoding = 0;  // the tag, or the sub-format of an extensible format chunk
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint16_t blockAlign = 0;
  uint16_t bits = 0;
  uint32_t samplesPerBlock = 0;         // ADPCM: sample frames a whole block decodes to
  size_t formatAt = 0, formatSize = 0;  // the first format chunk's body, within the file
  size_t dataAt = 0, dataSize = 0;      // the first data chunk's body, cut at the end of the file
  uint64_t frames = 0;                  // sample frames once decoded

  // Plain 8- or 16-bit samples, which the player decodes itself.
  bool PlainPcm() const { return encoding == kWavePcm && (bits == 8 || bits == 16); }
};

// The layout of a RIFF WAVE file, or its problem (without a path): no RIFF
// WAVE header, no format or data chunk (as the RIFF size bounds the
// search), a format chunk after the data, an encoding or layout that does
// not play, data that hold no whole sample frame. This is the one decision
// on whether a wave plays: the check reports what it refuses, and the
// desktop's mixer refuses it before any decoder sees the file, so the
// decoder's own refusals (SDL's, for the encodings it decodes) are
// foreseen here rather than met at play time.
Result<WaveLayout> ReadWaveLayout(const std::string& bytes);

// What keeps a file from playing as a wave sound, or nothing.
std::optional<std::string> WaveFault(const std::string& bytes);

// The bytes the desktop's mixer holds of a wave once converted to its
// 44.1 kHz 16-bit stereo, with the decoded samples held at the same time,
// from above; 0 for a file that does not play. A small file of a low rate
// and few bits grows a hundredfold: an 8 MB wave at 4 kHz took 800 MB and
// 8 s to decode.
uint64_t WaveMixerBytes(const WaveLayout& layout);
uint64_t WaveMixerBytes(const std::string& bytes);

// The most a wave may take in the mixer, far above any sound effect.
inline constexpr uint64_t kWaveMixerLimit = uint64_t{64} << 20;

// The reason given for a wave above that.
std::string WaveTooLongText();

// The wave again with nothing but its one format chunk and its data as
// read, for a decoder that must see exactly what the layout says.
std::string CanonicalWave(const std::string& bytes, const WaveLayout& layout);

// The samples of a plain PCM wave (whole frames only), little-endian as in
// the file.
std::string PlainPcmSamples(const std::string& bytes, const WaveLayout& layout);

// Decoded waves by name, the least recently played dropped first so that
// the whole stays under `limit` bytes. A name that cannot play is kept as
// an empty entry (it costs nothing and is reported once).
class WaveCache {
 public:
  using Samples = std::shared_ptr<const std::vector<uint8_t>>;
  explicit WaveCache(uint64_t limit) : limit_(limit) {}
  // True when the name is known; `samples` is then null for a name that
  // cannot play.
  bool Find(const std::string& name, Samples& samples);
  void Put(const std::string& name, Samples samples);
  uint64_t HeldBytes() const { return held_; }
  uint64_t Limit() const { return limit_; }

 private:
  struct Entry {
    Samples samples;
    std::list<std::string>::iterator use;
  };
  uint64_t limit_;
  uint64_t held_ = 0;
  std::map<std::string, Entry> entries_;
  std::list<std::string> uses_;  // most recent first; names with samples only
};

// What the desktop's cache of decoded waves holds at most: the largest wave
// twice over, and some hundred sound effects of a few seconds.
inline constexpr uint64_t kWaveCacheLimit = uint64_t{160} << 20;

}  // namespace lv
