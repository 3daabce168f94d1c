// SPDX-License-Identifier: MIT
#include "desktop/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "base/files.h"
#include "base/paths.h"
#include "base/report.h"
#include "desktop/sdl_audio.h"
#include "media/music/mci.h"
#include "media/sound/wave.h"

namespace lv {

// ---------------------------------------------------------------------------
// The desktop audio

namespace sdl_audio {

bool SdlAudio::OpenMixer() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  sdlInit_ = true;
  // Exactly this format: SDL converts for the device when it must.
  if (Mix_OpenAudioDevice(kMixerRate, AUDIO_S16SYS, 2, kBufferFrames, nullptr, 0) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdlInit_ = false;
    return false;
  }
  return true;
}

namespace {

void SilentAlsa(const char*, int, const char*, int, const char*, ...) {}

// alsa-lib prints its own lines for every device it cannot open (eight on
// a machine without a sound card) before SDL reports the failure that we
// report ourselves. Its handler is set in the library SDL loads; the
// library stays loaded so that the handler does too.
void QuietAlsa() {
  static const bool done = [] {
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!lib) return false;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto set = reinterpret_cast<int (*)(Handler)>(dlsym(lib, "snd_lib_error_set_handler"));
    if (set) set(&SilentAlsa);
    return true;
  }();
  (void)done;
}

}  // namespace

void SdlAudio::Start(const std::string& soundfont) {
  QuietAlsa();
  bool open = false;
  std::string why;
  const char* named = std::getenv("SDL_AUDIODRIVER");
  if (named && *named) {
    open = OpenMixer();
    if (!open) why = SDL_GetError();
  } else {
    // The sound servers first, then the card itself: SDL's own order tries
    // ALSA before PipeWire.
    for (const char* driver : {"pulseaudio", "pipewire", "alsa"}) {
      SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
      if ((open = OpenMixer())) break;
      // The last reason is the card's, the one that matters without a
      // sound server.
      why = SDL_GetError();
    }
  }
  if (!open) {
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    if (OpenMixer()) {
      ReportLine("no audio device (" + why + "); running without sound");
    } else {
      ReportLine(std::string("no audio output at all (") + SDL_GetError() + "); running without sound");
      return;
    }
  }
  mixerOpen_ = true;
  Mix_AllocateChannels(1);
  MakeBeep();
  // No soundfont at all: the caller has said what it looked for.
  if (!soundfont.empty()) {
    Result<std::unique_ptr<FluidSynthSynth>> made = FluidSynthSynth::Create(soundfont, kMixerRate);
    if (made)
      tunes_.SetSynth(std::move(made.value()));
    else
      ReportLine(made.problem().Line() + "; the tune is silent");
  }
  left_.resize(kBufferFrames * 4);
  right_.resize(kBufferFrames * 4);
  Mix_HookMusic(&SdlAudio::Hook, this);
}

SdlAudio::~SdlAudio() {
  if (mixerOpen_) {
    Mix_HookMusic(nullptr, nullptr);
    Mix_HaltChannel(-1);
    if (playingChunk_) Mix_FreeChunk(playingChunk_);
    if (beep_) Mix_FreeChunk(beep_);
    Mix_CloseAudio();
  }
  if (sdlInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The short default sound for a name that names no playable file: a soft
// two-tone chime of 0.15 s.
void SdlAudio::MakeBeep() {
  const int n = kMixerRate * 15 / 100;
  beepSamples_.resize(static_cast<size_t>(n) * 2);
  for (int i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / kMixerRate;
    double env = std::exp(-t * 25.0) * std::min(1.0, t * 400.0);
    double v = 0.3 * env * (std::sin(2 * M_PI * 880.0 * t) + 0.5 * std::sin(2 * M_PI * 1320.0 * t));
    auto s = static_cast<int16_t>(std::clamp(v, -1.0, 1.0) * 32767.0);
    beepSamples_[2 * i] = beepSamples_[2 * i + 1] = s;
  }
  beep_ = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(beepSamples_.data()),
                            static_cast<Uint32>(beepSamples_.size() * sizeof(int16_t)));
}

void SdlAudio::PlayWave(const std::string& path) {
  if (!mixerOpen_) return;
  WaveCache::Samples samples;
  if (!waves_.Find(path, samples)) {
    Result<WaveCache::Samples> loaded = LoadMixerWave(path);
    if (loaded)
      samples = std::move(loaded.value());
    else
      ReportLine("cannot play the sound " + path + ": " + loaded.problem().reason + "; playing the default sound");
    waves_.Put(path, samples);
  }
  // Channel 0 is the only one: starting there ends the sound playing.
  if (!samples) {
    if (beep_) Mix_PlayChannel(0, beep_, 0);
    return;
  }
  // The chunk only points at the samples; they stay alive while it plays,
  // even once the cache has let them go.
  Mix_Chunk* chunk = samples->empty() ? nullptr
                                      : Mix_QuickLoad_RAW(const_cast<Uint8*>(samples->data()),
                                                          static_cast<Uint32>(samples->size()));
  if (playingChunk_) Mix_FreeChunk(playingChunk_);  // halts it if it still plays
  playingChunk_ = chunk;
  playingSamples_ = samples;
  if (chunk) Mix_PlayChannel(0, chunk, 0);
  else Mix_HaltChannel(0);
}

int SdlAudio::SendMci(const std::string& command, std::string& reply) {
  if (!mixerOpen_) {
    // No audio callback keeps time: the wall clock does.
    auto now = std::chrono::steady_clock::now();
    double ms = std::chrono::duration<double, std::milli>(now - lastCommand_).count();
    lastCommand_ = now;
    mci_.ForEachDevice([ms](MusicDevice& d) { d.AdvanceClock(ms); });
  }
  return mci_.Send(command, reply);
}

}  // namespace sdl_audio

std::unique_ptr<Audio> MakeSdlAudio(const std::string& soundfont) {
  return std::make_unique<sdl_audio::SdlAudio>(soundfont);
}

}  // namespace lv
