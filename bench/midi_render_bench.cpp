// SPDX-License-Identifier: MIT
// Offline rendering of the tune through our sequencer and FluidSynth at
// 44.1 kHz, in the audio hook's 1024-frame blocks. The "x_realtime" counter
// is seconds of audio per second of CPU: how many times faster than real
// time one core renders. Each tune is rendered at a voice cap of 256 (the
// player's) and 128, with FluidSynth's default fourth-order interpolation and
// with linear interpolation; the settings go in after the Seek, whose reset
// would put the interpolation back. A table at the end sets the real-time
// factors side by side. (FluidSynth's count of active voices, sampled after
// each block, peaks at about twice the cap in the dense passage.)
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "../tests/support/smf_builder.h"
#include "media/music/fluidsynth/fluid_synth.h"
#include "media/music/sequencer.h"

namespace {

using lvtest::Smf;
using lvtest::Track;

constexpr int kRate = 44100;
constexpr uint16_t kPpq = 480;  // 120 bpm: one quarter is 500 ms

// Sixteen channels, each a sixteen-note chord retriggered every eighth note
// for ten seconds: far more notes than the synthesizer's 256 voices.
std::string DensePassage() {
  std::vector<Track> tracks;
  for (int ch = 0; ch < 16; ++ch) {
    Track t;
    if (ch != 9) t.Event(0, {0xC0 | ch, (ch * 7) % 128});
    for (int step = 0; step < 40; ++step) {
      for (int k = 0; k < 16; ++k) t.NoteOn(0, ch, 36 + ch + k * 3, 90);
      uint32_t delta = kPpq / 2;
      for (int k = 0; k < 16; ++k) {
        t.NoteOff(delta, ch, 36 + ch + k * 3);
        delta = 0;
      }
    }
    t.End(0);
    tracks.push_back(t);
  }
  return Smf(1, kPpq, tracks);
}

// An ordinary game tune: a melody, a bass and drums for 30 seconds.
std::string OrdinaryTune() {
  Track melody, bass, drums;
  melody.Event(0, {0xC0, 80});
  bass.Event(0, {0xC1, 33});
  const int scale[] = {72, 74, 76, 79, 81, 79, 76, 74};
  for (int bar = 0; bar < 15; ++bar) {
    for (int i = 0; i < 8; ++i) melody.NoteOn(0, 0, scale[(i + bar) % 8], 100).NoteOff(kPpq / 2, 0, scale[(i + bar) % 8]);
    for (int i = 0; i < 4; ++i) bass.NoteOn(0, 1, 36 + (bar % 4) * 2, 110).NoteOff(kPpq, 1, 36 + (bar % 4) * 2);
    for (int i = 0; i < 8; ++i) {
      drums.NoteOn(0, 9, 42, 80);
      if (i % 4 == 0) drums.NoteOn(0, 9, 36, 120);
      if (i % 4 == 2) drums.NoteOn(0, 9, 38, 110);
      drums.NoteOff(kPpq / 2, 9, 42);
    }
  }
  melody.End(0);
  bass.End(0);
  drums.End(0);
  return Smf(1, kPpq, {melody, bass, drums});
}

struct Settings {
  int polyphony;
  int interpolation;  // FluidSynth's method: 1 linear, 4 fourth order
};

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

const char* InterpolationName(int method) { return method == 1 ? "linear" : method == 4 ? "4th order" : "other"; }

// Real-time factor and peak voices by tune, voice cap and interpolation.
std::map<std::tuple<std::string, int, int>, std::pair<double, int>> results;

// Sum of the absolute samples of the first second: tells whether a setting
// reached the synthesizer.
double FirstSecond(lv::Sequencer& seq, lv::FluidSynthSynth& synth, std::vector<float>& l, std::vector<float>& r) {
  double sum = 0;
  for (int done = 0; done < kRate && seq.Playing(); done += 1024) {
    seq.Render(&synth, l.data(), r.data(), 1024);
    for (size_t i = 0; i < l.size(); ++i) sum += std::fabs(l[i]) + std::fabs(r[i]);
  }
  return sum;
}

void Render(benchmark::State& state, const char* name, const std::string& file) {
  const Settings settings{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  lv::Result<lv::MidiSong> read = lv::ParseMidi(file);
  if (!read) {
    state.SkipWithError(read.ErrorText().c_str());
    return;
  }
  lv::MidiSong& song = read.value();
  auto made = lv::FluidSynthSynth::Create(lv::kDefaultSoundfont, kRate);
  if (!made) {
    state.SkipWithError(made.ErrorText().c_str());
    return;
  }
  std::unique_ptr<lv::FluidSynthSynth>& synth = made.value();
  std::vector<float> l(1024), r(1024);
  double seconds = 0;
  int peakVoices = 0;
  const double cpu0 = CpuSeconds();
  for (auto _ : state) {
    lv::Sequencer seq(song, kRate);
    seq.Seek(0, synth.get());
    synth->Configure(settings.polyphony, settings.interpolation);
    seq.Play();
    int64_t frames = 0;
    while (seq.Playing()) {
      seq.Render(synth.get(), l.data(), r.data(), 1024);
      frames += 1024;
      peakVoices = std::max(peakVoices, synth->ActiveVoices());
    }
    benchmark::DoNotOptimize(l.data());
    seconds += static_cast<double>(frames) / kRate;
  }
  const double cpu = CpuSeconds() - cpu0;
  state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
  state.counters["peak_voices"] = peakVoices;
  // The interpolation must change the sound, or it never reached the
  // synthesizer. Each first second follows another first second, so the
  // reverb's tail going in is the same.
  if (settings.interpolation != 4) {
    auto firstSecond = [&](int interpolation) {
      lv::Sequencer seq(song, kRate);
      seq.Seek(0, synth.get());
      synth->Configure(settings.polyphony, interpolation);
      seq.Play();
      return FirstSecond(seq, *synth, l, r);
    };
    firstSecond(4);
    const double plain = firstSecond(4);
    if (firstSecond(settings.interpolation) == plain)
      state.SkipWithError("the interpolation did not change the sound");
  }
  // The last call is the measured run: it overwrites the trial calls'.
  results[{name, settings.polyphony, settings.interpolation}] = {cpu > 0 ? seconds / cpu : 0, peakVoices};
}

void BM_DenseSixteenChannels(benchmark::State& state) { Render(state, "dense", DensePassage()); }
void BM_OrdinaryTune(benchmark::State& state) { Render(state, "ordinary", OrdinaryTune()); }

void Axes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"voices", "interp"});
  for (int interp : {4, 1})
    for (int voices : {256, 128}) b->Args({voices, interp});
  b->Unit(benchmark::kMillisecond)->MinTime(2.0);
}

BENCHMARK(BM_DenseSixteenChannels)->Apply(Axes);
BENCHMARK(BM_OrdinaryTune)->Apply(Axes);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nreal-time factor (seconds of audio per CPU second of the rendering thread; peak voices)\n");
  std::printf("%-9s %-10s %18s %18s %9s\n", "tune", "interp", "256 voices", "128 voices", "128/256");
  for (const char* tune : {"dense", "ordinary"})
    for (int interp : {4, 1}) {
      auto a = results.find({tune, 256, interp}), b = results.find({tune, 128, interp});
      if (a == results.end() || b == results.end()) continue;
      std::printf("%-9s %-10s %11.1f x (%3d) %11.1f x (%3d) %9.2f\n", tune, InterpolationName(interp),
                  a->second.first, a->second.second, b->second.first, b->second.second,
                  a->second.first > 0 ? b->second.first / a->second.first : 0.0);
    }
  return 0;
}
