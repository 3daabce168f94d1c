// SPDX-License-Identifier: MIT
#include <SDL.h>
#include <SDL_mixer.h>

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

WaveCache::Samples LoadMixerWave(const std::string& path, std::string& why) {
  FilePrefix file;
  try {
    // Games made on Windows name their sounds in any letter case and with "\".
    file = ReadFilePrefix(ResolveGameFile(path), kWaveLimit);
  } catch (const FileFailure& e) {
    why = e.error == ENOENT ? "no such file" : e.reason;
    return nullptr;
  }
  const std::string& b = file.bytes;
  if (file.truncated) {
    why = "larger than " + SizeText(kWaveLimit) + ", the most of a wave that is read";
    return nullptr;
  }
  std::optional<WaveLayout> w = ReadWaveLayout(b, why);
  if (!w) return nullptr;
  if (WaveMixerBytes(*w) > kWaveMixerLimit) {
    why = WaveTooLongText();
    return nullptr;
  }
  int outRate = kMixerRate, outChannels = 2;
  Uint16 outFormat = AUDIO_S16SYS;
  Mix_QuerySpec(&outRate, &outFormat, &outChannels);

  std::string plain;
  Uint8* decoded = nullptr;
  Uint32 decodedLen = 0;
  SDL_AudioFormat format = 0;
  if (w->PlainPcm()) {
    plain = PlainPcmSamples(b, *w);
    format = w->bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  } else {
    const std::string one = CanonicalWave(b, *w);
    SDL_AudioSpec spec{};
    SDL_RWops* rw = SDL_RWFromConstMem(one.data(), static_cast<int>(one.size()));
    if (!rw || !SDL_LoadWAV_RW(rw, 1, &spec, &decoded, &decodedLen)) {
      why = SDL_GetError();
      return nullptr;
    }
    format = spec.format;
    // The decoder read what the reader read; a disagreement is refused, not
    // played at a size the bound did not pass.
    const uint64_t most = w->frames * w->channels * (SDL_AUDIO_BITSIZE(format) / 8);
    if (spec.channels != w->channels || spec.freq != static_cast<int>(w->rate) || decodedLen > most) {
      SDL_FreeWAV(decoded);
      why = "the decoder reads this wave otherwise than its chunks say";
      return nullptr;
    }
  }
  const Uint8* in = decoded ? decoded : reinterpret_cast<const Uint8*>(plain.data());
  const size_t inLen = decoded ? decodedLen : plain.size();

  // SDL's converter, as the mixer's own loader uses it. Its working buffer
  // is a few times the converted samples that the bound passed.
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, format, static_cast<Uint8>(w->channels), static_cast<int>(w->rate), outFormat,
                        static_cast<Uint8>(outChannels), outRate) < 0) {
    why = SDL_GetError();
    if (decoded) SDL_FreeWAV(decoded);
    return nullptr;
  }
  const size_t inFrame = static_cast<size_t>(w->channels) * (SDL_AUDIO_BITSIZE(format) / 8);
  const size_t whole = inLen / inFrame * inFrame;
  std::vector<uint8_t> work(whole * static_cast<size_t>(std::max(cvt.len_mult, 1)));
  std::copy(in, in + whole, work.begin());
  if (decoded) SDL_FreeWAV(decoded);
  plain = std::string();
  cvt.buf = work.data();
  cvt.len = static_cast<int>(whole);
  if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
    why = SDL_GetError();
    return nullptr;
  }
  const size_t outLen = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : whole;
  return std::make_shared<std::vector<uint8_t>>(work.begin(), work.begin() + static_cast<ptrdiff_t>(outLen));
}

}  // namespace lv
