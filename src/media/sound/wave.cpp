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

// Sample frames the decoder makes of the data: whole frames, and for ADPCM
// whole blocks (the decoder drops a block cut short).
uint64_t FramesOf(const WaveLayout& w) {
  const uint64_t data = w.dataSize;
  if (w.PlainPcm()) return data / (uint64_t{w.channels} * (w.bits / 8u));
  switch (w.encoding) {
    case kWaveMsAdpcm:
    case kWaveImaAdpcm:
      return data / w.blockAlign * w.samplesPerBlock;
    default:
      return data / w.blockAlign;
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

// The MS ADPCM coefficient pairs that every such file begins with.
constexpr int16_t kMsAdpcmStandard[14] = {256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232};

std::string Named(const char* what, const std::string& rest) {
  return std::string(what) + " wave file " + rest;
}

// What the decoder of an encoding the player does not decode itself (SDL's
// loader, given the format chunk and the data as read) would refuse, found
// before it runs; for ADPCM, also the samples a block decodes to.
Status CheckForDecoder(const std::string& b, WaveLayout& w, bool extensible) {
  const size_t f = w.formatAt;
  const size_t size = std::min(w.formatSize, b.size() - f);  // the chunk as the decoder's copy holds it
  const uint32_t extra = size >= 18 ? Le16(b, f + 16) : 0;   // the size the chunk gives its extension
  const uint32_t ch = w.channels;
  const std::string bitsText = "of " + std::to_string(w.bits) + "-bit samples, which do not play";
  if (extensible && extra < 22) return ContentProblem("wave file with a cut-off format chunk");
  if (w.bits == 0) return ContentProblem("wave file " + bitsText);
  if (w.blockAlign == 0) return ContentProblem("wave file with a block align of 0, which does not play");
  const std::string alignText = "with a block align of " + std::to_string(w.blockAlign) + " for " +
                                std::to_string(ch) + (ch == 1 ? " channel" : " channels") + " of " +
                                std::to_string(w.bits) + "-bit samples, which does not play";
  switch (w.encoding) {
    case kWavePcm:
    case kWaveFloat:
      // The decoder counts frames by the block align: one shorter than a
      // frame makes it read past the data.
      if (uint32_t{w.blockAlign} * 8 != ch * w.bits) return ContentProblem("wave file " + alignText);
      return Ok();
    case kWaveALaw:
    case kWaveMuLaw:
      if (w.bits != 8) return ContentProblem(Named("A-law or mu-law", bitsText));
      if (w.blockAlign != ch) return ContentProblem(Named("A-law or mu-law", alignText));
      return Ok();
    case kWaveMsAdpcm: {
      const char* kind = "MS ADPCM";
      if (extensible)
        return ContentProblem(Named(kind, "with an extensible format chunk, which does not play"));
      if (ch > 2)
        return ContentProblem(Named(kind, "of " + std::to_string(ch) + " channels, which does not play"));
      if (w.bits != 4) return ContentProblem(Named(kind, bitsText));
      if (w.blockAlign < 7 * ch) return ContentProblem(Named(kind, alignText));
      if (size < 22) return ContentProblem(Named(kind, "with a cut-off format chunk"));
      // The predictor of a block is one byte: no more pairs than 256 count.
      const uint32_t pairs = std::min<uint32_t>(Le16(b, f + 20), 256);
      if (size < 22 + pairs * 4 || extra < 4 + pairs * 4)
        return ContentProblem(Named(kind, "whose format chunk is shorter than its coefficients"));
      if (pairs < 7) return ContentProblem(Named(kind, "with fewer than the 7 standard coefficient pairs"));
      for (size_t i = 0; i < 14; ++i)
        if (static_cast<int16_t>(Le16(b, f + 22 + 2 * i)) != kMsAdpcmStandard[i])
          return ContentProblem(Named(kind, "whose first 7 coefficient pairs are not the standard ones"));
      // A block holds two samples a channel in its header, and two a byte.
      const uint32_t held = (w.blockAlign - 7 * ch) * 8 / (4 * ch) + 2;
      w.samplesPerBlock = Le16(b, f + 18) == 0 ? held : Le16(b, f + 18);
      if (w.samplesPerBlock < 2 || w.samplesPerBlock > held)
        return ContentProblem(Named(kind, "of " + std::to_string(w.samplesPerBlock) +
                                              " samples a block, which its blocks of " +
                                              std::to_string(w.blockAlign) + " bytes do not hold"));
      // Each whole block names its predictors, a byte a channel. The
      // decoder takes one just past the pairs given, reading beyond them:
      // that one is refused too.
      const size_t end = w.dataAt + w.dataSize / w.blockAlign * w.blockAlign;
      for (size_t at = w.dataAt; at < end; at += w.blockAlign)
        for (size_t c = 0; c < ch; ++c)
          if (static_cast<uint8_t>(b[at + c]) >= pairs)
            return ContentProblem(
                Named(kind, "whose block " + std::to_string((at - w.dataAt) / w.blockAlign + 1) +
                                " names coefficient pair " + std::to_string(static_cast<uint8_t>(b[at + c])) +
                                " of " + std::to_string(pairs)));
      return Ok();
    }
    case kWaveImaAdpcm: {
      const char* kind = "IMA ADPCM";
      if (w.bits != 4) return ContentProblem(Named(kind, bitsText));
      if (w.blockAlign < 4 * ch || w.blockAlign % 4 != 0) return ContentProblem(Named(kind, alignText));
      // One sample a channel in the block's header, then two a byte; an
      // unset count is the most a block holds so.
      const uint32_t most = (w.blockAlign - 4 * ch) * 8 / (4 * ch) + 1;
      const uint32_t given = size >= 20 ? Le16(b, f + 18) : 0;
      w.samplesPerBlock = given == 0 ? most : given;
      // The decoder takes the bytes after the header in groups of 4 a
      // channel, eight samples each, and makes nothing of a block whose
      // samples would need a part group.
      const uint32_t held = (w.blockAlign - 4 * ch) / (4 * ch) * 8 + 1;
      if (w.samplesPerBlock > held)
        return ContentProblem(Named(kind, "of " + std::to_string(w.samplesPerBlock) +
                                              " samples a block, which its blocks of " +
                                              std::to_string(w.blockAlign) + " bytes do not hold"));
      return Ok();
    }
    default:
      return Ok();
  }
}

}  // namespace

Result<WaveLayout> ReadWaveLayout(const std::string& b) {
  WaveLayout w;
  if (Status chunks = FindChunks(b, w); !chunks) return chunks.problem();
  if (Status format = ReadFormat(b, w); !format) return format.problem();
  if (!w.PlainPcm())
    if (Status decoder = CheckForDecoder(b, w, Le16(b, w.formatAt) == kExtensible); !decoder)
      return decoder.problem();
  w.frames = FramesOf(w);
  // Nothing to play: the mixer takes no empty sound.
  if (w.frames == 0)
    return ContentProblem(w.samplesPerBlock ? "wave file whose data hold no whole block of " +
                                                  std::to_string(w.blockAlign) + " bytes"
                                            : "wave file whose data hold no whole sample");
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
  // coefficients there), of the size it had: the pad byte RIFF wants after
  // an odd one is no part of it (read as one, it would be the samples a
  // block of IMA ADPCM).
  const std::string format = b.substr(w.formatAt, std::min(w.formatSize, b.size() - w.formatAt));
  const size_t pad = format.size() & 1;
  std::string out = "RIFF" + Le(static_cast<uint32_t>(4 + 8 + format.size() + pad + 8 + w.dataSize), 4) + "WAVE";
  out += "fmt " + Le(static_cast<uint32_t>(format.size()), 4) + format;
  if (pad) out += '\0';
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
