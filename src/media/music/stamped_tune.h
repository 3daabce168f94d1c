// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <vector>

#include "media/music/mci.h"
#include "media/music/midi.h"
#include "media/music/sequencer.h"

namespace lv {

// Where a stamped tune plays: an audio clock that runs on its own, and a
// synthesizer elsewhere (the page's audio worklet) that plays each event at
// the audio frame it is stamped with. Events go out four numbers each:
// audio frame, status, data1, data2; these statuses stand for the
// synthesizer's own calls.
constexpr double kStampedAllNotesOff = 1;
constexpr double kStampedReset = 2;

class StampedOutput {
 public:
  virtual ~StampedOutput() = default;
  virtual double NowFrame() = 0;  // frames the audio clock has run
  // The newest open tune drives the synthesizer; any older one keeps time
  // silently, as on the desktop.
  virtual bool Drives(const MusicDevice* d) = 0;
  virtual void Send(const std::vector<double>& events) = 0;
  // The device is going; its last events are sent.
  virtual void Closed(const MusicDevice* d) = 0;
};

// A tune whose sequencer follows the audio clock: before any answer or
// command it is moved on by the frames the clock has run since, so its
// position is the clock's. Every event the sequencer plays is stamped with
// its own frame on that clock plus `leadFrames`, which covers the pacing
// of the caller: the synthesizer plays it exactly then, and the notes keep
// the song's times however seldom the device is asked.
class StampedTuneDevice : public MusicDevice {
 public:
  StampedTuneDevice(StampedOutput& out, MidiSong song, int rate, int64_t leadFrames);
  ~StampedTuneDevice() override;

  // The programs and controllers of the start, as the desktop's device sets
  // them when it opens; once the device is registered as the driver.
  void Start();

  int64_t LengthMs() override { return length_; }
  int64_t PositionMs() override;
  bool Playing() override;
  void Play() override;
  void Stop() override;
  void Seek(int64_t ms) override;
  void AdvanceClock(double) override { CatchUp(); }

  // Runs the sequencer over the frames the clock has run since last time.
  void CatchUp();

 private:
  class Recorder : public MidiSynth {
   public:
    std::vector<double>* out = nullptr;  // null: the device keeps time silently
    int64_t frame = 0;                    // the stamp of the sequencer's next frame
    void Message(uint8_t status, uint8_t data1, uint8_t data2) override { Put(status, data1, data2); }
    void AllNotesOff() override { Put(kStampedAllNotesOff, 0, 0); }
    void Reset() override { Put(kStampedReset, 0, 0); }
    void Render(float*, float*, int frames) override { frame += frames; }

   private:
    void Put(double status, double data1, double data2) {
      if (out) out->insert(out->end(), {static_cast<double>(frame), status, data1, data2});
    }
  };

  void Begin();
  void Flush();

  StampedOutput& out_;
  Sequencer seq_;
  int64_t length_;
  int64_t lead_;
  int64_t clock_ = 0;  // the clock's frame the sequencer stands at
  Recorder recorder_;
  std::vector<double> batch_;
  std::vector<float> scratch_ = std::vector<float>(4096);
};

}  // namespace lv
