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
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "base/files.h"
#include "base/paths.h"
#include "base/report.h"
#include "media/music/mci.h"
#include "media/sound/wave.h"

namespace lv {

// ---------------------------------------------------------------------------
// The desktop audio

namespace {

constexpr int kBufferFrames = 1024;

class SdlAudio;

// The most synthesizer messages the audio hook hands FluidSynth in one pass
// (1,024 frames): a real tune sends a few hundred at its busiest. A burst
// above it is spread over the passes that follow, so that no pass of the
// audio thread runs long (the mixer's own calls from the game thread wait
// for a pass to end).
constexpr size_t kSynthMessagesPerPass = 4096;

// A synthesizer call, waiting for the audio thread.
struct SynthOp {
  enum Kind : uint8_t { kMessage, kAllNotesOff, kReset } kind;
  uint8_t status, data1, data2;
};

// Output the sequencer asked for after the first `opsBefore` calls.
struct RenderMark {
  size_t opsBefore;
  float* left;
  float* right;
  int frames;
};

// What the sequencers see of the synthesizer: their calls are queued, under
// the lock the game thread's MCI calls take, and FluidSynth runs them on
// the audio thread with the lock released. So no MCI call waits on a
// render.
class QueuedSynth : public MidiSynth {
 public:
  std::vector<SynthOp> ops;
  std::vector<RenderMark> marks;
  void Message(uint8_t status, uint8_t d1, uint8_t d2) override {
    ops.push_back({SynthOp::kMessage, status, d1, d2});
  }
  void AllNotesOff() override { ops.push_back({SynthOp::kAllNotesOff, 0, 0, 0}); }
  void Reset() override {
    // Nothing queued before a reset would sound.
    if (marks.empty()) ops.clear();
    ops.push_back({SynthOp::kReset, 0, 0, 0});
  }
  void Render(float* left, float* right, int frames) override { marks.push_back({ops.size(), left, right, frames}); }
};

// A tune played by the sequencer in the audio hook.
class SequencedDevice : public MusicDevice {
 public:
  SequencedDevice(SdlAudio& audio, MidiSong song);
  ~SequencedDevice() override;
  int64_t LengthMs() override { return length_; }
  int64_t PositionMs() override;
  bool Playing() override;
  void Play() override;
  void Stop() override;
  void Seek(int64_t ms) override;

  Sequencer seq;

 private:
  SdlAudio& audio_;
  int64_t length_;
};

class SdlAudio : public Audio {
 public:
  explicit SdlAudio(const std::string& soundfont) : driver_(*this), mci_(driver_) { Start(soundfont); }
  ~SdlAudio() override;

  void PlayWave(const std::string& path) override;
  int SendMci(const std::string& command, std::string& reply) override;

  // The sequencers and the queue, between the hook and the game thread;
  // held for a sequencer's step, never for a render.
  std::mutex mu;
  std::vector<SequencedDevice*> live;
  QueuedSynth queued;
  std::unique_ptr<FluidSynthSynth> synth;  // the audio thread's alone once the hook runs

  // The newest open tune drives the synthesizer; any older one keeps time
  // silently.
  MidiSynth* SynthFor(const SequencedDevice* d) {
    return synth && !live.empty() && live.back() == d ? &queued : nullptr;
  }

 private:
  class Driver : public MusicDriver {
   public:
    explicit Driver(SdlAudio& a) : a_(a) {}
    std::unique_ptr<MusicDevice> Open(const std::string& path, int& error) override {
      Result<MidiSong> song = LoadSong(path);
      if (!song) {
        error = TuneOpenError(song.problem());
        return nullptr;
      }
      error = kMciOk;
      if (!a_.mixerOpen_) return std::make_unique<ClockedMusicDevice>(song.value());
      return std::make_unique<SequencedDevice>(a_, std::move(song.value()));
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
  std::vector<float> left_, right_, scratch_;
  // The audio thread's own: a pass's calls and marks, and the calls held
  // over from earlier passes.
  std::vector<SynthOp> ops_;
  std::vector<RenderMark> marks_;
  std::deque<SynthOp> backlog_;
  void Feed(size_t from, size_t to);
  void RunBacklog(size_t& budget);
  std::chrono::steady_clock::time_point lastCommand_ = std::chrono::steady_clock::now();
  Driver driver_;
  MciInterpreter mci_;  // last: its devices unregister from `live` when it goes
};

SequencedDevice::SequencedDevice(SdlAudio& audio, MidiSong song)
    : seq(std::move(song), kMixerRate), audio_(audio), length_(seq.Song().LengthMs()) {
  std::lock_guard<std::mutex> lock(audio_.mu);
  audio_.live.push_back(this);
  seq.Seek(0, audio_.SynthFor(this));
}

SequencedDevice::~SequencedDevice() {
  std::lock_guard<std::mutex> lock(audio_.mu);
  if (MidiSynth* s = audio_.SynthFor(this)) s->AllNotesOff();
  audio_.live.erase(std::remove(audio_.live.begin(), audio_.live.end(), this), audio_.live.end());
}

int64_t SequencedDevice::PositionMs() {
  std::lock_guard<std::mutex> lock(audio_.mu);
  return seq.PositionFloorMs();
}
bool SequencedDevice::Playing() {
  std::lock_guard<std::mutex> lock(audio_.mu);
  return seq.Playing();
}
void SequencedDevice::Play() {
  std::lock_guard<std::mutex> lock(audio_.mu);
  seq.Play();
}
void SequencedDevice::Stop() {
  std::lock_guard<std::mutex> lock(audio_.mu);
  seq.Stop();
}
void SequencedDevice::Seek(int64_t ms) {
  std::lock_guard<std::mutex> lock(audio_.mu);
  seq.Seek(ms, audio_.SynthFor(this));
}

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
      synth = std::move(made.value());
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

}  // namespace


namespace {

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

void SdlAudio::Feed(size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    // Notes held over that a reset or an all-notes-off would end at once
    // are not started (a stop ends a burst now, not passes later).
    if (ops_[i].kind == SynthOp::kReset) {
      backlog_.clear();
    } else if (ops_[i].kind == SynthOp::kAllNotesOff) {
      std::erase_if(backlog_, [](const SynthOp& op) {
        const int kind = op.status & 0xF0;
        return op.kind == SynthOp::kMessage && (kind == 0x80 || kind == 0x90 || kind == 0xA0);
      });
    }
    backlog_.push_back(ops_[i]);
  }
}

void SdlAudio::RunBacklog(size_t& budget) {
  for (; budget > 0 && !backlog_.empty(); --budget) {
    const SynthOp op = backlog_.front();
    backlog_.pop_front();
    switch (op.kind) {
      case SynthOp::kMessage: synth->Message(op.status, op.data1, op.data2); break;
      case SynthOp::kAllNotesOff: synth->AllNotesOff(); break;
      case SynthOp::kReset: synth->Reset(); break;
    }
  }
}

void SdlAudio::Hook(void* self, Uint8* stream, int len) {
  auto& a = *static_cast<SdlAudio*>(self);
  auto* out = reinterpret_cast<int16_t*>(stream);
  int frames = len / 4;
  int done = 0;
  while (done < frames) {
    int n = std::min<int>(frames - done, static_cast<int>(a.left_.size()));
    float* l = a.left_.data();
    float* r = a.right_.data();
    std::fill(l, l + n, 0.0f);
    std::fill(r, r + n, 0.0f);
    {
      // The sequencers step under the lock; what they ask of the
      // synthesizer is only queued.
      std::lock_guard<std::mutex> lock(a.mu);
      for (SequencedDevice* d : a.live) {
        if (MidiSynth* s = a.SynthFor(d)) {
          d->seq.Render(s, l, r, n);
        } else {
          // Keeps time without sound; its output is zeros.
          a.scratch_.resize(static_cast<size_t>(n) * 2);
          d->seq.Render(nullptr, a.scratch_.data(), a.scratch_.data() + n, n);
        }
      }
      if (a.queued.marks.empty() && a.synth) a.queued.Render(l, r, n);  // release tails after a close
      a.ops_.swap(a.queued.ops);
      a.marks_.swap(a.queued.marks);
      a.queued.ops.clear();
      a.queued.marks.clear();
    }
    if (a.synth) {
      size_t budget = kSynthMessagesPerPass, fed = 0;
      for (const RenderMark& m : a.marks_) {
        a.Feed(fed, m.opsBefore);
        fed = m.opsBefore;
        a.RunBacklog(budget);
        a.synth->Render(m.left, m.right, m.frames);
      }
      a.Feed(fed, a.ops_.size());
      a.RunBacklog(budget);
    }
    for (int i = 0; i < n; ++i) {
      out[2 * (done + i)] = static_cast<int16_t>(std::lround(std::clamp(l[i], -1.0f, 1.0f) * 32767.0f));
      out[2 * (done + i) + 1] = static_cast<int16_t>(std::lround(std::clamp(r[i], -1.0f, 1.0f) * 32767.0f));
    }
    done += n;
  }
}

}  // namespace

std::unique_ptr<Audio> MakeSdlAudio(const std::string& soundfont) { return std::make_unique<SdlAudio>(soundfont); }

}  // namespace lv
