// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "media/music/stamped_tune.h"
#include "support/smf_builder.h"

namespace {

using lvtest::Smf;
using lvtest::Track;
using Event = std::array<double, 4>;  // stamp, status, data1, data2

constexpr double kOff = lv::kStampedAllNotesOff;
constexpr double kReset = lv::kStampedReset;

// An audio clock set by the test, and everything sent to the synthesizer.
class FakeOutput : public lv::StampedOutput {
 public:
  double now = 0;
  std::vector<const lv::MusicDevice*> live;
  std::vector<Event> sent;
  double NowFrame() override { return now; }
  bool Drives(const lv::MusicDevice* d) override { return !live.empty() && live.back() == d; }
  void Send(const std::vector<double>& events) override {
    ASSERT_EQ(events.size() % 4, 0u);
    for (size_t i = 0; i < events.size(); i += 4) sent.push_back({events[i], events[i + 1], events[i + 2], events[i + 3]});
  }
  void Closed(const lv::MusicDevice* d) override { live.erase(std::remove(live.begin(), live.end(), d), live.end()); }
  // What was sent since the last call.
  std::vector<Event> Take() {
    std::vector<Event> out;
    out.swap(sent);
    return out;
  }
};

// One frame a millisecond; a lead of 100 frames.
constexpr int kRate = 1000;
constexpr int64_t kLead = 100;

// A program change, a note at 0 ms held 500 ms, a note at 750 ms held
// 125 ms; 1000 ms long.
std::string Tune() {
  return Smf(0, 96,
             {Track().Event(0, {0xC0, 5}).NoteOn(0, 0, 60).NoteOff(96, 0, 60).NoteOn(48, 0, 62).NoteOff(24, 0, 62).End(24)});
}

std::unique_ptr<lv::StampedTuneDevice> Open(FakeOutput& out, const std::string& file = Tune()) {
  lv::Result<lv::MidiSong> read = lv::ParseMidi(file);
  EXPECT_TRUE(read) << read.ErrorText();
  lv::MidiSong song = read ? std::move(read.value()) : lv::MidiSong{};
  auto d = std::make_unique<lv::StampedTuneDevice>(out, std::move(song), kRate, kLead);
  out.live.push_back(d.get());
  d->Start();
  return d;
}

// Moves the clock to `until` in steps of `step` frames, the device asked
// after each as the game loop asks it.
void RunClock(FakeOutput& out, lv::MusicDevice& d, double until, double step) {
  while (out.now < until) {
    out.now = std::min(until, out.now + step);
    d.AdvanceClock(25);
  }
}

TEST(StampedTune, EventsKeepTheSongsTimesHoweverSeldomTheClockIsRead) {
  // However the clock is read (every frame, every pass, at odd steps, once),
  // every event is stamped with the frame it falls on, a lead ahead.
  for (double step : {1.0, 12.5, 25.0, 37.0, 333.0, 5000.0}) {
    FakeOutput out;
    out.now = 5000.25;
    auto d = Open(out);
    d->Play();
    RunClock(out, *d, 6200, step);
    const std::vector<Event> want = {
        {5100, kOff, 0, 0},        {5100, kReset, 0, 0},      {5100, 0xC0, 5, 0},  {5100, 0x90, 60, 100},
        {5600, 0x80, 60, 0},       {5850, 0x90, 62, 100},     {5975, 0x80, 62, 0}, {6100, kOff, 0, 0},
    };
    EXPECT_EQ(out.Take(), want) << "step " << step;
    EXPECT_FALSE(d->Playing());
    EXPECT_EQ(d->PositionMs(), 1000);
  }
}

TEST(StampedTune, ThePositionIsTheAudioClocks) {
  FakeOutput out;
  out.now = 700;
  auto d = Open(out);
  d->Play();
  out.now = 700 + 333.9;
  EXPECT_EQ(d->PositionMs(), 333);
  EXPECT_TRUE(d->Playing());
  // A clock that stands (a suspended context) holds the tune.
  EXPECT_EQ(d->PositionMs(), 333);
  out.now = 700 + 999;
  EXPECT_EQ(d->PositionMs(), 999);
  out.now = 700 + 1000;
  EXPECT_EQ(d->PositionMs(), 1000);
  EXPECT_FALSE(d->Playing());
}

TEST(StampedTune, StopEndsTheNotesAtItsFrameAndPlayGoesOnFromThere) {
  FakeOutput out;
  auto d = Open(out);
  out.Take();
  d->Play();
  RunClock(out, *d, 300, 25);
  d->Stop();
  std::vector<Event> sent = out.Take();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), (Event{400, kOff, 0, 0}));
  // Stopped: the clock runs on, the tune does not.
  RunClock(out, *d, 800, 25);
  EXPECT_TRUE(out.Take().empty());
  EXPECT_EQ(d->PositionMs(), 300);
  EXPECT_FALSE(d->Playing());
  d->Play();
  RunClock(out, *d, 1600, 25);
  const std::vector<Event> want = {
      {1100, 0x80, 60, 0}, {1350, 0x90, 62, 100}, {1475, 0x80, 62, 0}, {1600, kOff, 0, 0}};
  EXPECT_EQ(out.Take(), want);
  EXPECT_EQ(d->PositionMs(), 1000);
}

TEST(StampedTune, SeekSetsTheProgramsAtOnceAndPlaysOnFromTheNewPlace) {
  FakeOutput out;
  out.now = 40;
  auto d = Open(out);
  out.Take();
  d->Seek(800);
  const std::vector<Event> seek = {{140, kOff, 0, 0}, {140, kReset, 0, 0}, {140, 0xC0, 5, 0}};
  EXPECT_EQ(out.Take(), seek);
  EXPECT_EQ(d->PositionMs(), 800);
  d->Play();
  RunClock(out, *d, 400, 25);
  const std::vector<Event> want = {{215, 0x80, 62, 0}, {340, kOff, 0, 0}};
  EXPECT_EQ(out.Take(), want);
}

TEST(StampedTune, OnlyTheNewestTuneSoundsAndAnOlderOneKeepsTime) {
  FakeOutput out;
  auto older = Open(out);
  older->Play();
  RunClock(out, *older, 100, 25);
  out.Take();
  auto newer = Open(out);
  EXPECT_EQ(out.Take(), (std::vector<Event>{{200, kOff, 0, 0}, {200, kReset, 0, 0}}));
  RunClock(out, *older, 600, 25);
  EXPECT_TRUE(out.Take().empty());
  EXPECT_EQ(older->PositionMs(), 600);
  // The newer one closes: its notes end there, and the older one sounds again.
  newer.reset();
  EXPECT_EQ(out.Take(), (std::vector<Event>{{700, kOff, 0, 0}}));
  RunClock(out, *older, 800, 25);
  EXPECT_EQ(out.Take(), (std::vector<Event>{{850, 0x90, 62, 100}}));
  older.reset();
  EXPECT_EQ(out.Take(), (std::vector<Event>{{900, kOff, 0, 0}}));
}

}  // namespace
