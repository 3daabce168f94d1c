// SPDX-License-Identifier: MIT
// The audio thread's side of the desktop audio: the mixer's music hook steps
// the sequencers, then hands FluidSynth what they queued.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>

#include "desktop/sdl_audio.h"

namespace lv::sdl_audio {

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

}  // namespace lv::sdl_audio
