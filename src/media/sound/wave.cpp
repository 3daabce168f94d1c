// SPDX-License-Identifier: MIT
#include "media/sound/wave.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace lv {

namespace {

uint32_t Le16(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8);
}
uint32_t Le32(const std::string& b, size_t at) { return Le16(b, at) | (Le16(b, at + 2) << 16); }

std::string Le(uint32_t v, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

constexpr uint64_t kMixerRate = 44100;
// As SDL's loader: a file of more chunks than this is refused, not searched.
constexpr int kChunkLimit = 10000;
constexpr uint16_t kExtensible = 0xFFFE;
// The fixed part of every standard sub-format GUID, after its tag.
constexpr unsigned char kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                         0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

std::string Hex(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%04X", v);
  return buf;
}

bool Known(uint16_t e) {
  return e == kWavePcm || e == kWaveMsAdpcm || e == kWaveFloat || e == kWaveALaw || e == kWaveMuLaw ||
         e == kWaveImaAdpcm;
}

// Sample frames the decoder can make of the data, from above.
uint64_t FramesOf(const WaveLayout& w) {
  const uint64_t data = w.dataSize, ch = w.channels;
  switch (w.encoding) {
    case kWavePcm:
    case kWaveFloat: return data / (ch * ((w.bits + 7u) / 8u));
    case kWaveALaw:
    case kWaveMuLaw: return data / ch;
    default: {
      // ADPCM: two samples a byte at most, a block's header giving fewer;
      // one more frame a block for its header sample.
      const uint64_t blocks = data / std::max<uint64_t>(w.blockAlign, 1) + 1;
      return data * 2 / ch + blocks;
    }
  }
}

// The first format chunk and the first data chunk, where the decoder takes
// them.
Status FindChunks(const std::string& b, WaveLayout& w) {
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
    return ContentProblem("not a wave file (no RIFF WAVE header)");
  // The RIFF size bounds the search for chunks, 0 meaning unknown, as the
  // decoder has it; the chunks are then taken where it takes them: the
  // first format chunk, the first data chunk, nothing after both.
  const uint32_t riff = Le32(b, 4);
  const uint64_t riffEnd = 8 + (riff == 0 ? uint64_t{UINT32_MAX} : uint64_t{riff});
  uint64_t pos = 12, len = 0;
  bool haveFormat = false, haveData = false;
  int chunks = 0;
  while (riffEnd > pos + len + (len & 1)) {
    if (chunks++ >= kChunkLimit)
      return ContentProblem("wave file of more than " + std::to_string(kChunkLimit) + " chunks");
    const uint64_t next = pos + len + (len & 1);
    if (next + 8 > b.size()) break;
    pos = next + 8;
    len = Le32(b, next + 4);
    if (b.compare(next, 4, "fmt ") == 0 && !haveFormat) {
      if (haveData) return ContentProblem("wave file whose data come before its format chunk");
      haveFormat = true;
      w.formatAt = pos;
      w.formatSize = len;
    } else if (b.compare(next, 4, "data") == 0 && !haveData) {
      haveData = true;
      w.dataAt = pos;
      w.dataSize = static_cast<size_t>(std::min<uint64_t>(len, b.size() - std::min<uint64_t>(pos, b.size())));
    }
    if (haveFormat && haveData) break;
  }
  if (!haveFormat)
    return ContentProblem(haveData ? "wave file whose data come before its format chunk"
                                   : "wave file without a format chunk");
  if (!haveData) return ContentProblem("wave file without a data chunk");
  return Ok();
}

// The format chunk's fields, and whether they play.
Status ReadFormat(const std::string& b, WaveLayout& w) {
  const size_t f = w.formatAt;
  if (w.formatSize < 16 || f + 16 > b.size()) return ContentProblem("wave file with a cut-off format chunk");
  w.encoding = static_cast<uint16_t>(Le16(b, f));
  w.channels = static_cast<uint16_t>(Le16(b, f + 2));
  w.rate = Le32(b, f + 4);
  w.blockAlign = static_cast<uint16_t>(Le16(b, f + 12));
  w.bits = static_cast<uint16_t>(Le16(b, f + 14));
  if (w.encoding == kExtensible) {
    if (w.formatSize < 40 || f + 40 > b.size()) return ContentProblem("wave file with a cut-off format chunk");
    w.encoding = static_cast<uint16_t>(Le16(b, f + 24));
    if (b.compare(f + 26, sizeof kGuidTail, reinterpret_cast<const char*>(kGuidTail), sizeof kGuidTail) != 0)
      return ContentProblem("wave file of an unknown extensible format");
  }
  if (w.channels == 0 || w.rate == 0) return ContentProblem("wave file with no channels or a sample rate of 0");
  if (!Known(w.encoding)) return ContentProblem("wave file of format " + Hex(w.encoding) + ", which does not play");
  // The mixer converts from eight channels at most.
  if (w.channels > 8 || w.rate > INT_MAX)
    return ContentProblem("wave file of " + std::to_string(w.channels) + " channels at " + std::to_string(w.rate) +
                          " Hz, which does not play");
  if ((w.encoding == kWavePcm && w.bits != 8 && w.bits != 16 && w.bits != 24 && w.bits != 32) ||
      (w.encoding == kWaveFloat && w.bits != 32))
    return ContentProblem("wave file of " + std::to_string(w.bits) + "-bit samples, which do not play");
  return Ok();
}

}  // namespace

Result<WaveLayout> ReadWaveLayout(const std::string& b) {
  WaveLayout w;
  if (Status chunks = FindChunks(b, w); !chunks) return chunks.problem();
  if (Status format = ReadFormat(b, w); !format) return format.problem();
  w.frames = FramesOf(w);
  return w;
}

std::optional<std::string> WaveFault(const std::string& bytes) {
  Result<WaveLayout> w = ReadWaveLayout(bytes);
  if (w) return std::nullopt;
  return w.problem().reason;
}

uint64_t WaveMixerBytes(const WaveLayout& w) {
  // Converted samples at 44.1 kHz 16-bit stereo, with the decoded ones (and
  // at least four bytes a frame of working room) held at the same time.
  const uint64_t decodedSample = w.encoding == kWavePcm && w.bits <= 16 ? (w.bits + 7u) / 8u
                                 : w.encoding == kWavePcm || w.encoding == kWaveFloat ? 4
                                                                                      : 2;
  const uint64_t decoded = w.frames * std::max<uint64_t>(4, decodedSample * w.channels);
  return (w.frames * kMixerRate / w.rate + 1) * 4 + decoded;
}

uint64_t WaveMixerBytes(const std::string& bytes) {
  Result<WaveLayout> w = ReadWaveLayout(bytes);
  return w ? WaveMixerBytes(w.value()) : 0;
}

std::string WaveTooLongText() {
  return "would take more than " + std::to_string(kWaveMixerLimit >> 20) + " MB as sound (too long for its rate)";
}

std::string CanonicalWave(const std::string& b, const WaveLayout& w) {
  // The format chunk whole as far as the file holds it (ADPCM keeps its
  // coefficients there), evened as RIFF wants.
  std::string format = b.substr(w.formatAt, std::min(w.formatSize, b.size() - w.formatAt));
  if (format.size() & 1) format += '\0';
  std::string out = "RIFF" + Le(static_cast<uint32_t>(4 + 8 + format.size() + 8 + w.dataSize), 4) + "WAVE";
  out += "fmt " + Le(static_cast<uint32_t>(format.size()), 4) + format;
  out += "data" + Le(static_cast<uint32_t>(w.dataSize), 4);
  out.append(b, w.dataAt, w.dataSize);
  return out;
}

std::string PlainPcmSamples(const std::string& b, const WaveLayout& w) {
  const size_t frame = static_cast<size_t>(w.channels) * (w.bits / 8);
  return b.substr(w.dataAt, w.dataSize / frame * frame);
}

bool WaveCache::Find(const std::string& name, Samples& samples) {
  auto it = entries_.find(name);
  if (it == entries_.end()) return false;
  samples = it->second.samples;
  if (samples) uses_.splice(uses_.begin(), uses_, it->second.use);
  return true;
}

void WaveCache::Put(const std::string& name, Samples samples) {
  const uint64_t size = samples ? samples->size() : 0;
  auto old = entries_.find(name);
  if (old != entries_.end()) {
    if (old->second.samples) {
      held_ -= old->second.samples->size();
      uses_.erase(old->second.use);
    }
    entries_.erase(old);
  }
  if (size > limit_) return;  // plays, but is read again when played again
  // Room first: the least recently played go (they are read again when
  // played again).
  while (held_ + size > limit_ && !uses_.empty()) {
    auto it = entries_.find(uses_.back());
    held_ -= it->second.samples->size();
    entries_.erase(it);
    uses_.pop_back();
  }
  Entry e{samples, uses_.end()};
  if (samples) {
    uses_.push_front(name);
    e.use = uses_.begin();
    held_ += size;
  }
  entries_.emplace(name, std::move(e));
}

}  // namespace lv
