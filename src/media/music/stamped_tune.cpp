// SPDX-License-Identifier: MIT
#include "media/music/stamped_tune.h"

#include <algorithm>
#include <cmath>

namespace lv {

// Runs the sequencer over elapsed clock frames with a recorder as its synthesizer, so events
// become stamped numbers. Apart from Start, outside calls begin with CatchUp. Begin then aims the
// recorder at the batch and sets its stamp, the sequencer runs, and Flush sends the result.
StampedTuneDevice::StampedTuneDevice(StampedOutput& out, MidiSong song, int rate, int64_t leadFrames)
    : out_(out), seq_(std::move(song), rate), length_(seq_.Song().LengthMs()), lead_(leadFrames) {
  clock_ = static_cast<int64_t>(std::floor(out_.NowFrame()));
}

StampedTuneDevice::~StampedTuneDevice() {
  CatchUp();
  if (out_.Drives(this)) {
    Begin();
    recorder_.AllNotesOff();
    Flush();
  }
  out_.Closed(this);
}

void StampedTuneDevice::Start() {
  Begin();
  seq_.Seek(0, &recorder_);
  Flush();
}

int64_t StampedTuneDevice::PositionMs() {
  CatchUp();
  return seq_.PositionFloorMs();
}

bool StampedTuneDevice::Playing() {
  CatchUp();
  return seq_.Playing();
}

void StampedTuneDevice::Play() {
  CatchUp();
  seq_.Play();
}

void StampedTuneDevice::Stop() {
  CatchUp();
  seq_.Stop();
  // The notes end at the frame the stop came at, not at the next call.
  Begin();
  // Zero frames leave the position alone but make Render release the pending notes.
  seq_.Render(&recorder_, scratch_.data(), scratch_.data(), 0);
  Flush();
}

void StampedTuneDevice::Seek(int64_t ms) {
  CatchUp();
  Begin();
  seq_.Seek(ms, &recorder_);
  Flush();
}

void StampedTuneDevice::CatchUp() {
  int64_t now = static_cast<int64_t>(std::floor(out_.NowFrame()));
  if (now <= clock_) return;
  Begin();
  for (int64_t left = now - clock_; left > 0;) {
    // Capped by the scratch buffer: 10000 frames run as 4096, 4096 and 1808. The recorder only
    // counts frames, so both channels can share it.
    int n = static_cast<int>(std::min<int64_t>(left, static_cast<int64_t>(scratch_.size())));
    seq_.Render(&recorder_, scratch_.data(), scratch_.data(), n);
    left -= n;
  }
  clock_ = now;
  Flush();
}

void StampedTuneDevice::Begin() {
  recorder_.out = out_.Drives(this) ? &batch_ : nullptr;
  recorder_.frame = clock_ + lead_;
}

void StampedTuneDevice::Flush() {
  if (!batch_.empty()) out_.Send(batch_);
  batch_.clear();
}

}  // namespace lv
