// SPDX-License-Identifier: MIT
#pragma once
// The desktop audio's own parts, shared by its files: the game thread's side
// in audio.cpp, the audio thread's in audio_hook.cpp. Nothing else uses them.
#include <SDL.h>
#include <SDL_mixer.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "desktop/audio.h"
#include "media/music/mci.h"
#include "media/music/tune_mixer.h"
#include "media/sound/wave.h"

namespace lv::sdl_audio {

constexpr int kBufferFrames = 1024;

class SdlAudio : public Audio {
 public:
  explicit SdlAudio(const std::string& soundfont) : driver_(*this), mci_(driver_) { Start(soundfont); }
  ~SdlAudio() override;

  void PlayWave(const std::string& path) override;
  int SendMci(const std::string& command, std::string& reply) override;

 private:
  class Driver : public MusicDriver {
   public:
    explicit Driver(SdlAudio& a) : a_(a) {}
    Result<std::unique_ptr<MusicDevice>> Open(const std::string& path) override {
      Result<MidiSong> song = LoadSong(path);
      if (!song) return song.problem();
      if (!a_.mixerOpen_) return std::unique_ptr<MusicDevice>(std::make_unique<ClockedMusicDevice>(song.value()));
      return std::unique_ptr<MusicDevice>(std::make_unique<SequencedDevice>(a_.tunes_, std::move(song.value())));
    }

   private:
    SdlAudio& a_;
  };

  void Start(const std::string& soundfont);
  bool OpenMixer();
  void MakeBeep();
  static void Hook(void* self, Uint8* stream, int len);

  bool sdlInit_ = false;
  bool mixerOpen_ = false;
  WaveCache waves_{kWaveCacheLimit};
  Mix_Chunk* playingChunk_ = nullptr;  // the last wave started, over playingSamples_
  WaveCache::Samples playingSamples_;
  std::vector<int16_t> beepSamples_;
  Mix_Chunk* beep_ = nullptr;
  std::vector<float> left_, right_;  // the hook's
  TuneMixer tunes_{kMixerRate};
  std::chrono::steady_clock::time_point lastCommand_ = std::chrono::steady_clock::now();
  Driver driver_;
  MciInterpreter mci_;  // last: its devices unregister from the tunes when it goes
};

}  // namespace lv::sdl_audio
