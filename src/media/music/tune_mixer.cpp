// SPDX-License-Identifier: MIT
#include "media/music/tune_mixer.h"

#include <algorithm>

namespace lv {

SequencedDevice::SequencedDevice(TuneMixer& mixer, MidiSong song)
    : seq(std::move(song), mixer.SampleRate()), mixer_(mixer), length_(seq.Song().LengthMs()) {
  std::lock_guard<std::mutex> lock(mixer_.mu_);
  mixer_.live_.push_back(this);
  seq.Seek(0, mixer_.SynthFor(this));
}

SequencedDevice::~SequencedDevice() {
  std::lock_guard<std::mutex> lock(mixer_.mu_);
  if (MidiSynth* s = mixer_.SynthFor(this)) s->AllNotesOff();
  mixer_.live_.erase(std::remove(mixer_.live_.begin(), mixer_.live_.end(), this), mixer_.live_.end());
}

int64_t SequencedDevice::PositionMs() {
  std::lock_guard<std::mutex> lock(mixer_.mu_);
  return seq.PositionFloorMs();
}
bool SequencedDevice::Playing() {
  std::lock_guard<std::mutex> lock(mixer_.mu_);
  return seq.Playing();
}
void SequencedDevice::Play() {
  std::lock_guard<std::mutex> lock(mixer_.mu_);
  seq.Play();
}
void SequencedDevice::Stop() {
  std::lock_guard<std::mutex> lock(mixer_.mu_);
  seq.Stop();
}
void SequencedDevice::Seek(int64_t ms) {
  std::lock_guard<std::mutex> lock(mixer_.mu_);
  seq.Seek(ms, mixer_.SynthFor(this));
}

void TuneMixer::Feed(size_t from, size_t to) {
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

void TuneMixer::RunBacklog(size_t& budget) {
  for (; budget > 0 && !backlog_.empty(); --budget) {
    const SynthOp op = backlog_.front();
    backlog_.pop_front();
    switch (op.kind) {
      case SynthOp::kMessage: synth_->Message(op.status, op.data1, op.data2); break;
      case SynthOp::kAllNotesOff: synth_->AllNotesOff(); break;
      case SynthOp::kReset: synth_->Reset(); break;
    }
  }
}

void TuneMixer::Render(float* l, float* r, int n) {
  {
    // The sequencers step under the lock; what they ask of the
    // synthesizer is only queued.
    std::lock_guard<std::mutex> lock(mu_);
    for (SequencedDevice* d : live_) {
      if (MidiSynth* s = SynthFor(d)) {
        d->seq.Render(s, l, r, n);
      } else {
        // Keeps time without sound; its output is zeros.
        scratch_.resize(static_cast<size_t>(n) * 2);
        d->seq.Render(nullptr, scratch_.data(), scratch_.data() + n, n);
      }
    }
    if (queued_.marks.empty() && synth_) queued_.Render(l, r, n);  // release tails after a close
    ops_.swap(queued_.ops);
    marks_.swap(queued_.marks);
    queued_.ops.clear();
    queued_.marks.clear();
  }
  if (!synth_) return;
  size_t budget = kSynthMessagesPerPass, fed = 0;
  for (const RenderMark& m : marks_) {
    Feed(fed, m.opsBefore);
    fed = m.opsBefore;
    RunBacklog(budget);
    synth_->Render(m.left, m.right, m.frames);
  }
  Feed(fed, ops_.size());
  RunBacklog(budget);
}

}  // namespace lv
