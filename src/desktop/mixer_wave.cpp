// SPDX-License-Identifier: MIT
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>

#include "base/files.h"
#include "base/paths.h"
#include "desktop/audio.h"

namespace lv {

// Only a bounded regular file is read, and only a RIFF WAVE whose chunks
// our reader takes reaches a decoder: the bound and the decoder see one
// format chunk and one data chunk. Plain 8- and 16-bit PCM is decoded
// here; the other encodings (ADPCM, A-law, mu-law, float, 24- and 32-bit)
// by SDL's loader from a copy holding just those two chunks.

namespace {

// The wave's bytes, within the bound.
Result<std::string> ReadWaveFile(const std::string& path) {
  // Games made on Windows name their sounds in any letter case and with "\".
  Result<FilePrefix> read = ReadFilePrefix(ResolveGameFile(path), kWaveLimit);
  if (!read) {
    FileProblem problem = read.problem();
    problem.path = path;
    if (problem.error == ENOENT) problem.reason = "no such file";
    return problem;
  }
  FilePrefix& file = read.value();
  if (file.truncated)
    return FileProblem{path, "larger than " + SizeText(kWaveLimit) + ", the most of a wave that is read"};
  return std::move(file.bytes);
}

// The samples as the file holds them, before the conversion: plain PCM as
// read, any other encoding by SDL's decoder.
struct Decoded {
  Decoded() = default;
  Decoded(const Decoded&) = delete;
  Decoded& operator=(const Decoded&) = delete;
  ~Decoded() { Release(); }
  void Release() {
    if (sdl) SDL_FreeWAV(sdl);
    sdl = nullptr;
    plain = std::string();
  }
  const Uint8* Data() const { return sdl ? sdl : reinterpret_cast<const Uint8*>(plain.data()); }
  size_t Size() const { return sdl ? sdlLen : plain.size(); }

  std::string plain;
  Uint8* sdl = nullptr;
  Uint32 sdlLen = 0;
  SDL_AudioFormat format = 0;
};

Status Decode(const std::string& path, const std::string& b, const WaveLayout& w, Decoded& out) {
  if (w.PlainPcm()) {
    out.plain = PlainPcmSamples(b, w);
    out.format = w.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    return Ok();
  }
  const std::string one = CanonicalWave(b, w);
  SDL_AudioSpec spec{};
  SDL_RWops* rw = SDL_RWFromConstMem(one.data(), static_cast<int>(one.size()));
  if (!rw || !SDL_LoadWAV_RW(rw, 1, &spec, &out.sdl, &out.sdlLen)) {
    out.sdl = nullptr;
    return FileProblem{path, SDL_GetError()};
  }
  out.format = spec.format;
  // The decoder read what the reader read; a disagreement is refused, not
  // played at a size the bound did not pass.
  const uint64_t most = w.frames * w.channels * (SDL_AUDIO_BITSIZE(out.format) / 8);
  if (spec.channels != w.channels || spec.freq != static_cast<int>(w.rate) || out.sdlLen > most)
    return FileProblem{path, "the decoder reads this wave otherwise than its chunks say"};
  return Ok();
}

// SDL's converter, as the mixer's own loader uses it. Its working buffer is
// a few times the converted samples that the bound passed.
Result<WaveCache::Samples> Convert(const std::string& path, const WaveLayout& w, Decoded& in, Uint16 outFormat,
                                   int outChannels, int outRate) {
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, in.format, static_cast<Uint8>(w.channels), static_cast<int>(w.rate), outFormat,
                        static_cast<Uint8>(outChannels), outRate) < 0)
    return FileProblem{path, SDL_GetError()};
  const size_t inFrame = static_cast<size_t>(w.channels) * (SDL_AUDIO_BITSIZE(in.format) / 8);
  const size_t whole = in.Size() / inFrame * inFrame;
  std::vector<uint8_t> work(whole * static_cast<size_t>(std::max(cvt.len_mult, 1)));
  std::copy(in.Data(), in.Data() + whole, work.begin());
  in.Release();
  cvt.buf = work.data();
  cvt.len = static_cast<int>(whole);
  if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) return FileProblem{path, SDL_GetError()};
  const size_t outLen = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : whole;
  return WaveCache::Samples(
      std::make_shared<std::vector<uint8_t>>(work.begin(), work.begin() + static_cast<ptrdiff_t>(outLen)));
}

}  // namespace

Result<WaveCache::Samples> LoadMixerWave(const std::string& path) {
  Result<std::string> file = ReadWaveFile(path);
  if (!file) return file.problem();
  const std::string& b = file.value();
  Result<WaveLayout> w = ReadWaveLayout(b);
  if (!w) return FileProblem{path, w.problem().reason};
  if (WaveMixerBytes(w.value()) > kWaveMixerLimit) return FileProblem{path, WaveTooLongText()};
  int outRate = kMixerRate, outChannels = 2;
  Uint16 outFormat = AUDIO_S16SYS;
  Mix_QuerySpec(&outRate, &outFormat, &outChannels);
  Decoded decoded;
  if (Status d = Decode(path, b, w.value(), decoded); !d) return d.problem();
  return Convert(path, w.value(), decoded, outFormat, outChannels, outRate);
}

}  // namespace lv
