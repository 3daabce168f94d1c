// SPDX-License-Identifier: MIT
#include <dlfcn.h>
#include <fluidsynth.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "media/music/fluidsynth/fluid_synth.h"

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

Result<std::unique_ptr<FluidSynthSynth>> FluidSynthSynth::Create(const std::string& soundfont,
                                                                 int sampleRate) {
  std::unique_ptr<FluidSynthSynth> s(new FluidSynthSynth);
  s->impl_ = std::make_unique<Impl>();
  Impl& i = *s->impl_;
  // A note beyond the voice cap warns on every note-on; a full tune is not
  // a fault, so warnings stay off (errors still print).
  fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
  fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
  i.settings = new_fluid_settings();
  if (!i.settings) return ContentProblem("cannot create the synthesizer settings");
  fluid_settings_setnum(i.settings, "synth.sample-rate", sampleRate);
  fluid_settings_setint(i.settings, "synth.polyphony", 256);
  // One thread drives it: the audio hook (the game thread only queues).
  fluid_settings_setint(i.settings, "synth.threadsafe-api", 0);
  // Chorus costs a fifth of the render time of a dense tune and adds little
  // to a small General MIDI soundfont.
  fluid_settings_setint(i.settings, "synth.chorus.active", 0);
  i.synth = new_fluid_synth(i.settings);
  if (!i.synth) return ContentProblem("cannot create the synthesizer");
  auto soundfontProblem = [&](const char* doing, int error, bool opened) {
    FileProblem problem{soundfont, "", error};
    problem.opened = opened;
    problem.doing = doing;
    return problem;
  };
  std::FILE* probe = std::fopen(soundfont.c_str(), "rb");
  if (!probe) return soundfontProblem("cannot open the soundfont", errno, false);
  std::fclose(probe);
  if (fluid_synth_sfload(i.synth, soundfont.c_str(), 1) == FLUID_FAILED)
    return soundfontProblem("cannot load the soundfont", 0, true);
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

}  // namespace lv
