#include "media/sound/wave.h"

#include <algorithm>

namespace lv {

namespace {

uint32_t Le16(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8);
}
uint32_t Le32(const std::string& b, size_t at) { return Le16(b, at) | (Le16(b, at + 2) << 16); }

constexpr uint64_t kMixerRate = 44100;

}  // namespace

std::optional<std::string> WaveFault(const std::string& b) {
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
    return "not a wave file (no RIFF WAVE header)";
  bool format = false;
  size_t at = 12;
  while (at + 8 <= b.size()) {
    std::string id = b.substr(at, 4);
    uint64_t size = Le32(b, at + 4);
    at += 8;
    if (id == "fmt ") {
      if (size < 16 || at + 16 > b.size()) return "wave file with a cut-off format chunk";
      if (Le16(b, at + 2) == 0 || Le32(b, at + 4) == 0) return "wave file with no channels or a sample rate of 0";
      format = true;
    } else if (id == "data") {
      if (!format) return "wave file whose data come before its format chunk";
      return std::nullopt;
    }
    at += size + (size & 1);
  }
  return format ? "wave file without a data chunk" : "wave file without a format chunk";
}

uint64_t WaveMixerBytes(const std::string& b) {
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return 0;
  uint64_t rate = 0, channels = 0, bits = 0, data = 0;
  bool haveFormat = false, haveData = false;
  for (size_t at = 12; at + 8 <= b.size() && !haveData;) {
    const uint64_t size = Le32(b, at + 4);
    if (b.compare(at, 4, "fmt ") == 0 && at + 24 <= b.size()) {
      channels = Le16(b, at + 10);
      rate = Le32(b, at + 12);
      bits = Le16(b, at + 22);
      haveFormat = true;
    } else if (b.compare(at, 4, "data") == 0) {
      data = std::min<uint64_t>(size, b.size() - at - 8);
      haveData = true;
    }
    at += 8 + size + (size & 1);
  }
  if (!haveFormat || !haveData || rate == 0 || channels == 0) return 0;
  // Compressed formats hold at least 4 bits a sample. The decoded samples
  // and the converted ones are held at once.
  const uint64_t frames = data * 8 / (std::max<uint64_t>(bits, 4) * channels);
  return frames * kMixerRate / rate * 4 + frames * 4;
}

std::string WaveTooLongText() {
  return "would take more than " + std::to_string(kWaveMixerLimit >> 20) + " MB as sound (too long for its rate)";
}

}  // namespace lv
