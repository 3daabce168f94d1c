#include "desktop/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>
#include <fluidsynth.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "base/files.h"
#include "base/paths.h"
#include "base/report.h"
#include "media/music/mci.h"
#include "media/sound/wave.h"

namespace lv {

// ---------------------------------------------------------------------------
// FluidSynth

struct FluidSynthSynth::Impl {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  ~Impl() {
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
  }
};

std::unique_ptr<FluidSynthSynth> FluidSynthSynth::Create(const std::string& soundfont, int sampleRate,
                                                         std::string& error) {
  std::unique_ptr<FluidSynthSynth> s(new FluidSynthSynth);
  s->impl_ = std::make_unique<Impl>();
  Impl& i = *s->impl_;
  // A note beyond the voice cap warns on every note-on; a full tune is not
  // a fault, so warnings stay off (errors still print).
  fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
  fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
  i.settings = new_fluid_settings();
  if (!i.settings) {
    error = "cannot create the synthesizer settings";
    return nullptr;
  }
  fluid_settings_setnum(i.settings, "synth.sample-rate", sampleRate);
  fluid_settings_setint(i.settings, "synth.polyphony", 256);
  // Our own lock guards every call, from the game thread and the audio hook.
  fluid_settings_setint(i.settings, "synth.threadsafe-api", 0);
  // Chorus costs a fifth of the render time of a dense tune and adds little
  // to a small General MIDI soundfont.
  fluid_settings_setint(i.settings, "synth.chorus.active", 0);
  i.synth = new_fluid_synth(i.settings);
  if (!i.synth) {
    error = "cannot create the synthesizer";
    return nullptr;
  }
  std::FILE* probe = std::fopen(soundfont.c_str(), "rb");
  if (!probe) {
    error = "cannot open the soundfont " + soundfont;
    return nullptr;
  }
  std::fclose(probe);
  if (fluid_synth_sfload(i.synth, soundfont.c_str(), 1) == FLUID_FAILED) {
    error = "cannot load the soundfont " + soundfont;
    return nullptr;
  }
  return s;
}

FluidSynthSynth::~FluidSynthSynth() = default;

void FluidSynthSynth::Message(uint8_t status, uint8_t d1, uint8_t d2) {
  fluid_synth_t* s = impl_->synth;
  int ch = status & 0x0F;
  switch (status & 0xF0) {
    case 0x80: fluid_synth_noteoff(s, ch, d1); break;  // FLUID_FAILED for a silent note: not an error
    case 0x90: fluid_synth_noteon(s, ch, d1, d2); break;
    case 0xA0: fluid_synth_key_pressure(s, ch, d1, d2); break;
    case 0xB0: fluid_synth_cc(s, ch, d1, d2); break;
    case 0xC0: fluid_synth_program_change(s, ch, d1); break;
    case 0xD0: fluid_synth_channel_pressure(s, ch, d1); break;
    case 0xE0: fluid_synth_pitch_bend(s, ch, d1 | (d2 << 7)); break;
    default: break;
  }
}

void FluidSynthSynth::AllNotesOff() { fluid_synth_all_notes_off(impl_->synth, -1); }

void FluidSynthSynth::Reset() {
  fluid_synth_all_sounds_off(impl_->synth, -1);
  fluid_synth_system_reset(impl_->synth);
}

namespace {

// Debian's FluidSynth is built with OpenMP, whose parallel regions would
// start a spinning thread on every core for one tune; the synthesizer runs
// on one core, so the thread that renders asks OpenMP for one thread (the
// setting is per thread). Looked up at run time: OpenMP is FluidSynth's
// dependency, not ours.
void OneOpenMpThread() {
  using SetThreads = void (*)(int);
  static auto set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
  if (set) set(1);
}

}  // namespace

void FluidSynthSynth::Render(float* left, float* right, int frames) {
  static thread_local bool oneThread = (OneOpenMpThread(), true);
  (void)oneThread;
  fluid_synth_write_float(impl_->synth, frames, left, 0, 1, right, 0, 1);
}

int FluidSynthSynth::ActiveVoices() const { return fluid_synth_get_active_voice_count(impl_->synth); }

void FluidSynthSynth::Configure(int polyphony, int interpolation) {
  fluid_synth_set_polyphony(impl_->synth, polyphony);
  fluid_synth_set_interp_method(impl_->synth, -1, interpolation);
}

// ---------------------------------------------------------------------------
// The desktop audio

namespace {

constexpr int kRate = 44100;
constexpr int kBufferFrames = 1024;

class SdlAudio;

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

  std::mutex mu;  // the sequencers and the synth, between the hook and the game thread
  std::vector<SequencedDevice*> live;
  std::unique_ptr<FluidSynthSynth> synth;

  // The newest open tune drives the synthesizer; any older one keeps time
  // silently.
  MidiSynth* SynthFor(const SequencedDevice* d) {
    return synth && !live.empty() && live.back() == d ? synth.get() : nullptr;
  }

 private:
  class Driver : public MusicDriver {
   public:
    explicit Driver(SdlAudio& a) : a_(a) {}
    std::unique_ptr<MusicDevice> Open(const std::string& path, int& error) override {
      MidiSong song;
      std::string why;
      error = LoadSong(path, song, why);
      if (error != kMciOk) return nullptr;
      if (!a_.mixerOpen_) return std::make_unique<ClockedMusicDevice>(song);
      return std::make_unique<SequencedDevice>(a_, std::move(song));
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
  std::map<std::string, Mix_Chunk*> chunks_;  // null: the file could not be played
  std::vector<int16_t> beepSamples_;
  Mix_Chunk* beep_ = nullptr;
  std::vector<float> left_, right_, scratch_;
  std::chrono::steady_clock::time_point lastCommand_ = std::chrono::steady_clock::now();
  Driver driver_;
  MciInterpreter mci_;  // last: its devices unregister from `live` when it goes
};

SequencedDevice::SequencedDevice(SdlAudio& audio, MidiSong song)
    : seq(std::move(song), kRate), audio_(audio), length_(seq.Song().LengthMs()) {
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
  if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, 2, kBufferFrames, nullptr, 0) != 0) {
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
      std::fprintf(stderr, "leapvista: no audio device (%s); running without sound\n", why.c_str());
    } else {
      std::fprintf(stderr, "leapvista: no audio output at all (%s); running without sound\n", SDL_GetError());
      return;
    }
  }
  mixerOpen_ = true;
  Mix_AllocateChannels(1);
  MakeBeep();
  std::string error;
  // No soundfont at all: the caller has said what it looked for.
  if (!soundfont.empty()) synth = FluidSynthSynth::Create(soundfont, kRate, error);
  if (!synth && !soundfont.empty()) ReportLine(error + "; the tune is silent");
  left_.resize(kBufferFrames * 4);
  right_.resize(kBufferFrames * 4);
  Mix_HookMusic(&SdlAudio::Hook, this);
}

SdlAudio::~SdlAudio() {
  if (mixerOpen_) {
    Mix_HookMusic(nullptr, nullptr);
    Mix_HaltChannel(-1);
    for (auto& [path, chunk] : chunks_)
      if (chunk) Mix_FreeChunk(chunk);
    if (beep_) Mix_FreeChunk(beep_);
    Mix_CloseAudio();
  }
  if (sdlInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The short default sound for a name that names no playable file: a soft
// two-tone chime of 0.15 s.
void SdlAudio::MakeBeep() {
  const int n = kRate * 15 / 100;
  beepSamples_.resize(static_cast<size_t>(n) * 2);
  for (int i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / kRate;
    double env = std::exp(-t * 25.0) * std::min(1.0, t * 400.0);
    double v = 0.3 * env * (std::sin(2 * M_PI * 880.0 * t) + 0.5 * std::sin(2 * M_PI * 1320.0 * t));
    auto s = static_cast<int16_t>(std::clamp(v, -1.0, 1.0) * 32767.0);
    beepSamples_[2 * i] = beepSamples_[2 * i + 1] = s;
  }
  beep_ = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(beepSamples_.data()),
                            static_cast<Uint32>(beepSamples_.size() * sizeof(int16_t)));
}

// A wave for the mixer, or null with `why`. Only a bounded regular file is
// read, and only a RIFF WAVE reaches a decoder: the mixer would take a
// MIDI, OGG or any other format it knows by its first bytes.
Mix_Chunk* LoadWave(const std::string& path, std::string& why) {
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
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
    why = "not a wave file (no RIFF WAVE header)";
    return nullptr;
  }
  if (WaveMixerBytes(b) > kWaveMixerLimit) {
    why = WaveTooLongText();
    return nullptr;
  }
  // The chunk gets samples of its own: the bytes may go once it is made.
  SDL_RWops* rw = SDL_RWFromConstMem(b.data(), static_cast<int>(b.size()));
  Mix_Chunk* c = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
  if (!c) why = Mix_GetError();
  return c;
}

void SdlAudio::PlayWave(const std::string& path) {
  if (!mixerOpen_) return;
  auto it = chunks_.find(path);
  if (it == chunks_.end()) {
    std::string why;
    Mix_Chunk* c = LoadWave(path, why);
    if (!c)
      std::fprintf(stderr, "leapvista: cannot play the sound %s: %s; playing the default sound\n", path.c_str(),
                   why.c_str());
    it = chunks_.emplace(path, c).first;
  }
  Mix_Chunk* c = it->second ? it->second : beep_;
  // Channel 0 is the only one: starting there ends the sound playing.
  if (c) Mix_PlayChannel(0, c, 0);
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

void SdlAudio::Hook(void* self, Uint8* stream, int len) {
  auto& a = *static_cast<SdlAudio*>(self);
  auto* out = reinterpret_cast<int16_t*>(stream);
  int frames = len / 4;
  std::lock_guard<std::mutex> lock(a.mu);
  int done = 0;
  while (done < frames) {
    int n = std::min<int>(frames - done, static_cast<int>(a.left_.size()));
    float* l = a.left_.data();
    float* r = a.right_.data();
    std::fill(l, l + n, 0.0f);
    std::fill(r, r + n, 0.0f);
    bool rendered = false;
    for (SequencedDevice* d : a.live) {
      MidiSynth* s = a.SynthFor(d);
      if (s) {
        d->seq.Render(s, l, r, n);
        rendered = true;
      } else {
        // Keeps time without sound; its output is zeros.
        a.scratch_.resize(static_cast<size_t>(n) * 2);
        d->seq.Render(nullptr, a.scratch_.data(), a.scratch_.data() + n, n);
      }
    }
    if (!rendered && a.synth) a.synth->Render(l, r, n);  // release tails after a close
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
