// Offline rendering of the tune through our sequencer and FluidSynth at
// 44.1 kHz, in the audio hook's 1024-frame blocks. The "x_realtime" counter
// is seconds of audio per second of CPU: how many times faster than real
// time one core renders.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../tests/support/smf_builder.h"
#include "platform/sdl/audio.h"
#include "platform/sequencer.h"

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

void Render(benchmark::State& state, const std::string& file) {
  lv::MidiSong song;
  std::string error;
  if (!lv::ParseMidi(file, song, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  auto synth = lv::FluidSynthSynth::Create(lv::kDefaultSoundfont, kRate, error);
  if (!synth) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<float> l(1024), r(1024);
  double seconds = 0;
  int peakVoices = 0;
  for (auto _ : state) {
    lv::Sequencer seq(song, kRate);
    seq.Seek(0, synth.get());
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
  state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
  state.counters["peak_voices"] = peakVoices;
}

void BM_DenseSixteenChannels(benchmark::State& state) { Render(state, DensePassage()); }
void BM_OrdinaryTune(benchmark::State& state) { Render(state, OrdinaryTune()); }

BENCHMARK(BM_DenseSixteenChannels)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OrdinaryTune)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
