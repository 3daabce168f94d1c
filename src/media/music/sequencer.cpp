// SPDX-License-Identifier: MIT
#include "media/music/sequencer.h"

#include <algorithm>
#include <cmath>

namespace lv {

// Converts the song's event times to audio frames once, then walks them with a cursor. Render
// sends the due events and moves frame_ on, while Seek repositions both and Play and Stop only set
// flags. next_ is the first event not yet sent and indexes song_.events and eventFrames_ alike, so
// the two must stay parallel. Stop is given no synthesizer, so notesPending_ leaves the note-off
// to the next Render.
Sequencer::Sequencer(MidiSong song, int sampleRate) : song_(std::move(song)), rate_(sampleRate) {
  eventFrames_.reserve(song_.events.size());
  for (const MidiEvent& e : song_.events) eventFrames_.push_back(FrameOf(e.units));
  // The last frame covers the end exactly, so the position reaches the length.
  double exact = static_cast<double>(song_.lengthUnits) * rate_ / (static_cast<double>(song_.unitsPerMs) * 1000.0);
  lengthFrames_ = static_cast<int64_t>(std::ceil(exact));
}

// With 480 ticks per quarter, 240000000 units are 500 ms, which is frame 22050 at 44100 Hz.
int64_t Sequencer::FrameOf(int64_t units) const {
  return static_cast<int64_t>(
      std::floor(static_cast<double>(units) * rate_ / (static_cast<double>(song_.unitsPerMs) * 1000.0)));
}

// At the end this does nothing; a replay needs a Seek back first.
void Sequencer::Play() {
  if (frame_ < lengthFrames_) playing_ = true;
}

void Sequencer::Stop() {
  if (playing_) notesPending_ = true;
  playing_ = false;
}

void Sequencer::StopNotes(MidiSynth* synth) {
  if (synth) synth->AllNotesOff();
  notesPending_ = false;
}

void Sequencer::Seek(int64_t ms, MidiSynth* synth) {
  playing_ = false;
  ms = std::clamp<int64_t>(ms, 0, song_.LengthMs());
  int64_t target = std::min(lengthFrames_, static_cast<int64_t>(std::floor(static_cast<double>(ms) * rate_ / 1000.0)));
  // LengthMs is rounded down, so a 1000.5 ms song would otherwise stop at frame 44100 of 44123 and
  // not count as ended.
  if (ms >= song_.LengthMs()) target = lengthFrames_;
  if (synth) {
    synth->AllNotesOff();
    synth->Reset();
  }
  notesPending_ = false;
  frame_ = target;
  next_ = 0;
  // Everything but notes before the target, so the instruments are right.
  while (next_ < eventFrames_.size() && eventFrames_[next_] < target) {
    const MidiEvent& e = song_.events[next_];
    uint8_t kind = e.status & 0xF0;
    if (synth && kind != 0x80 && kind != 0x90 && kind != 0xA0) synth->Message(e.status, e.data1, e.data2);
    // The cursor also passes skipped notes; events exactly at the target stay for Render.
    ++next_;
  }
}

double Sequencer::PositionMs() const {
  if (frame_ >= lengthFrames_) return song_.ToMs(song_.lengthUnits);
  return static_cast<double>(frame_) * 1000.0 / rate_;
}

int64_t Sequencer::PositionFloorMs() const {
  if (frame_ >= lengthFrames_) return song_.LengthMs();
  return std::min(song_.LengthMs(), frame_ * 1000 / rate_);
}

void Sequencer::Render(MidiSynth* synth, float* left, float* right, int frames) {
  // Done ahead of the loop, so even a call for zero frames ends the notes.
  if (notesPending_) StopNotes(synth);
  int done = 0;
  while (done < frames) {
    int chunk = frames - done;
    if (playing_) {
      while (next_ < eventFrames_.size() && eventFrames_[next_] <= frame_) {
        const MidiEvent& e = song_.events[next_++];
        if (synth) synth->Message(e.status, e.data1, e.data2);
      }
      int64_t until = lengthFrames_;
      if (next_ < eventFrames_.size()) until = std::min(until, eventFrames_[next_]);
      // The chunk stops at the next event: with 512 frames wanted at frame 1000 and an event at
      // 1100, 100 are rendered, then the event is sent, then 412 follow.
      chunk = static_cast<int>(std::min<int64_t>(chunk, std::max<int64_t>(1, until - frame_)));
    }
    if (synth) {
      synth->Render(left + done, right + done, chunk);
    } else {
      std::fill(left + done, left + done + chunk, 0.0f);
      std::fill(right + done, right + done + chunk, 0.0f);
    }
    if (playing_) {
      frame_ = std::min(lengthFrames_, frame_ + chunk);
      if (frame_ >= lengthFrames_) {
        // The song is over: nothing may hang on past its end.
        playing_ = false;
        StopNotes(synth);
      }
    }
    done += chunk;
  }
}

}  // namespace lv
