// SPDX-License-Identifier: MIT
// Whether a wave plays is decided once, by the wave reader: the check
// reports what it refuses, and the desktop's mixer refuses the same files
// with the same reason before SDL's decoder sees them. SDL's own loader is
// the reference for the encodings it decodes.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "desktop/audio.h"
#include "media/sound/wave.h"
#include "support/session.h"

using namespace lvtest;

namespace {

std::string Le(uint32_t v, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

std::string Riff(const std::string& chunks) {
  return "RIFF" + Le(static_cast<uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks;
}

std::string Chunk(const char* id, const std::string& body) {
  std::string out = id + Le(static_cast<uint32_t>(body.size()), 4) + body;
  if (body.size() & 1) out += '\0';
  return out;
}

std::string Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t align, uint16_t bits,
                   const std::string& extension = "") {
  return Chunk("fmt ", Le(tag, 2) + Le(channels, 2) + Le(rate, 4) + Le(rate * align, 4) + Le(align, 2) +
                           Le(bits, 2) + extension);
}

const int16_t kStandard[14] = {256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232};

// An MS ADPCM extension: samples a block, the pairs' count and the pairs.
std::string MsExtension(uint16_t samplesPerBlock, std::vector<int16_t> pairs = {kStandard, kStandard + 14}) {
  std::string body = Le(samplesPerBlock, 2) + Le(static_cast<uint32_t>(pairs.size() / 2), 2);
  for (int16_t c : pairs) body += Le(static_cast<uint16_t>(c), 2);
  return Le(static_cast<uint32_t>(body.size()), 2) + body;
}

std::string ImaExtension(uint16_t samplesPerBlock) { return Le(2, 2) + Le(samplesPerBlock, 2); }

std::string Data(size_t n, char fill = '\0') { return Chunk("data", std::string(n, fill)); }

// What SDL's loader makes of the bytes.
struct SdlRead {
  bool read = false;
  SDL_AudioSpec spec{};
  Uint32 len = 0;     // bytes of samples
  std::string error;  // when not read
  bool Plays() const { return read && len > 0; }
};

SdlRead SdlLoad(const std::string& bytes) {
  SdlRead r;
  Uint8* buf = nullptr;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  r.read = SDL_LoadWAV_RW(rw, 1, &r.spec, &buf, &r.len) != nullptr;
  if (!r.read) r.error = SDL_GetError();
  SDL_FreeWAV(buf);
  return r;
}

}  // namespace

// The five that the check once passed and the mixer then refused, and waves
// of every encoding that play: the check and the mixer give one answer.
TEST(WaveDecision, TheCheckAndTheMixerRefuseTheSameWaves) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* refused;  // the reason, or null when it plays
  } cases[] = {
      {"HalfASample", Riff(Format(1, 1, 11025, 2, 16) + Data(1)),
       "wave file whose data hold no whole sample"},
      {"NoSamples", Riff(Format(1, 1, 11025, 1, 8) + Data(0)), "wave file whose data hold no whole sample"},
      {"NoSamplesDecodedBySdl", Riff(Format(1, 2, 11025, 6, 24) + Data(5)),
       "wave file whose data hold no whole sample"},
      {"ImaHugeSamplesPerBlock", Riff(Format(0x11, 1, 8000, 256, 4, ImaExtension(65535)) + Data(512)),
       "IMA ADPCM wave file of 65535 samples a block, which its blocks of 256 bytes do not hold"},
      {"MsBlockAlignZero", Riff(Format(2, 1, 44100, 0, 4, MsExtension(500)) + Data(512)),
       "wave file with a block align of 0, which does not play"},
      {"MsBogusCoefficients",
       Riff(Format(2, 1, 44100, 256, 4, MsExtension(500, std::vector<int16_t>(14, 1))) + Data(512)),
       "MS ADPCM wave file whose first 7 coefficient pairs are not the standard ones"},
      {"MsPredictorPastThePairs",
       Riff(Format(2, 1, 44100, 256, 4, MsExtension(500)) +
            Chunk("data", std::string(256, '\0') + "\x08" + std::string(255, '\0'))),
       "MS ADPCM wave file whose block 2 names coefficient pair 8 of 7"},
      {"MsShorterThanABlock", Riff(Format(2, 1, 44100, 256, 4, MsExtension(500)) + Data(255)),
       "wave file whose data hold no whole block of 256 bytes"},
      {"Pcm8", Riff(Format(1, 1, 11025, 1, 8) + Data(100)), nullptr},
      {"Pcm16StereoOddData", Riff(Format(1, 2, 22050, 4, 16) + Data(401)), nullptr},
      {"Pcm24", Riff(Format(1, 1, 44100, 3, 24) + Data(300)), nullptr},
      {"Float", Riff(Format(3, 2, 22050, 8, 32) + Data(800)), nullptr},
      {"ALaw", Riff(Format(6, 1, 8000, 1, 8) + Data(300)), nullptr},
      {"MuLaw", Riff(Format(7, 2, 8000, 2, 8) + Data(300)), nullptr},
      {"Ima", Riff(Format(0x11, 1, 8000, 256, 4, ImaExtension(505)) + Data(512)), nullptr},
      {"ImaSamplesPerBlockUnset", Riff(Format(0x11, 2, 8000, 512, 4, ImaExtension(0)) + Data(1024)), nullptr},
      {"Ms", Riff(Format(2, 1, 44100, 256, 4, MsExtension(500)) + Data(600)), nullptr},
      // A format chunk of 19 bytes ends in half a samples-a-block field: the
      // decoder must not read the pad byte after it as the other half.
      {"ImaOddFormatChunk", Riff(Format(0x11, 1, 8000, 36, 4, std::string("\x02\x00\xC8", 3)) + Data(72)),
       nullptr},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir / (std::string(c.name) + ".wav");
    WriteText(path, c.bytes);
    const std::optional<std::string> fault = lv::WaveFault(c.bytes);
    const lv::Result<lv::WaveCache::Samples> mixed = lv::LoadMixerWave(path.string());
    EXPECT_EQ(SdlLoad(c.bytes).Plays(), c.refused == nullptr);
    if (c.refused) {
      EXPECT_EQ(fault.value_or("plays"), c.refused);
      EXPECT_EQ(mixed.ok() ? "plays" : mixed.problem().reason, c.refused);
      EXPECT_EQ(lv::WaveMixerBytes(c.bytes), 0u);
    } else {
      EXPECT_FALSE(fault) << *fault;
      ASSERT_TRUE(mixed.ok()) << mixed.problem().reason;
      ASSERT_NE(mixed.value(), nullptr);
      EXPECT_GT(mixed.value()->size(), 0u);
      EXPECT_LE(mixed.value()->size(), lv::WaveMixerBytes(c.bytes));
    }
  }
}

// Headers of every encoding that SDL decodes, their fields drawn from the
// values where its loader's checks turn: the reader refuses exactly the ones
// SDL's loader refuses or reads as no sound, and for those it passes, SDL's
// samples are the frames the reader counted.
TEST(WaveDecision, TheReaderForeseesEveryRefusalOfSdlsLoader) {
  std::mt19937 rng(28);
  auto pick = [&rng](std::initializer_list<uint32_t> values) {
    return *(values.begin() + std::uniform_int_distribution<size_t>(0, values.size() - 1)(rng));
  };
  const std::string guidTail("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  int plays = 0, refused = 0;
  for (int i = 0; i < 20000; ++i) {
    const uint16_t tag = static_cast<uint16_t>(pick({1, 2, 3, 6, 7, 0x11, 0xFFFE}));
    const uint16_t sub = static_cast<uint16_t>(pick({1, 2, 3, 6, 7, 0x11}));
    const uint16_t channels = static_cast<uint16_t>(pick({1, 1, 2, 2, 3, 8}));
    const uint16_t bits = static_cast<uint16_t>(pick({0, 3, 4, 4, 8, 16, 24, 32, 32, 64}));
    const uint16_t encoding = tag == 0xFFFE ? sub : tag;
    uint16_t align =
        static_cast<uint16_t>(pick({0, 1, 2, 3, 4, 6, 7, 8, 13, 14, 15, 16, 36, 256, 256, 512, 1024}));
    if (pick({0, 1})) align = static_cast<uint16_t>(channels * bits / 8);  // often right for PCM
    std::string extension;
    const uint32_t spb = pick({0, 1, 2, 3, 9, 17, 500, 505, 1017, 1024, 65535});
    if (encoding == 2 && tag != 0xFFFE) {
      std::vector<int16_t> pairs(kStandard, kStandard + 14);
      const uint32_t more = pick({0, 0, 1, 2});
      for (uint32_t k = 0; k < more * 2; ++k) pairs.push_back(static_cast<int16_t>(k * 77));
      if (pick({0, 0, 0, 1})) pairs[pick({0, 3, 13})] += 1;
      if (pick({0, 0, 0, 1})) pairs.resize(pick({0, 2, 12}));
      extension = MsExtension(static_cast<uint16_t>(spb), pairs);
      if (pick({0, 0, 0, 1})) extension.resize(pick({0, 2, 5, 10}));
    } else if (tag == 0xFFFE) {
      const uint32_t size = pick({22, 22, 22, 10});
      std::string body = Le(encoding == 0x11 ? spb : bits, 2) + Le(1, 4) + Le(sub, 2) + guidTail;
      body.resize(size > body.size() ? body.size() : size);
      extension = Le(size, 2) + body;
    } else if (encoding == 0x11) {
      extension = pick({0, 1, 1, 1}) ? ImaExtension(static_cast<uint16_t>(spb)) : "";
    }
    const size_t data = pick({0, 1, 2, 3, 5, 7, 100, 255, 256, 257, 511, 512, 1000, 2100});
    // The fill is an MS ADPCM block's predictors: in range, the last pair,
    // one past the standard seven, far past.
    const char fill = static_cast<char>(pick({0, 0, 6, 7, 8, 0x11}));
    const std::string bytes = Riff(Format(tag, channels, 8000, align, bits, extension) + Data(data, fill));

    const lv::Result<lv::WaveLayout> layout = lv::ReadWaveLayout(bytes);
    if (layout && layout.value().PlainPcm()) continue;  // decoded by the player itself
    SCOPED_TRACE("tag " + std::to_string(tag) + " sub " + std::to_string(sub) + " channels " +
                 std::to_string(channels) + " bits " + std::to_string(bits) + " align " +
                 std::to_string(align) + " spb " + std::to_string(spb) + " extension " +
                 std::to_string(extension.size()) + " data " + std::to_string(data) + ": " +
                 layout.ErrorText());
    const SdlRead sdl = SdlLoad(bytes);
    const bool read = sdl.read;
    // Two headers SDL reads beyond what it holds are refused on purpose: a
    // block align shorter than a frame, and a predictor just past the pairs.
    const bool sdlOverreads = read && ((encoding == 1 || encoding == 3) && align * 8u < channels * bits);
    if (sdlOverreads ||
        (read && encoding == 2 && layout.ErrorText().find("names coefficient pair") != std::string::npos)) {
      EXPECT_FALSE(layout.ok());
      continue;
    }
    ASSERT_EQ(layout.ok(), sdl.Plays()) << (read ? std::to_string(sdl.len) : sdl.error);
    if (!layout) {
      ++refused;
      continue;
    }
    ++plays;
    const uint64_t frameBytes = uint64_t{sdl.spec.channels} * (SDL_AUDIO_BITSIZE(sdl.spec.format) / 8);
    EXPECT_EQ(sdl.len / frameBytes, layout.value().frames);
  }
  // Both sides of the decision were drawn often.
  EXPECT_GT(plays, 500);
  EXPECT_GT(refused, 500);
}
