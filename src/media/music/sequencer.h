// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <vector>

#include "media/music/midi.h"

namespace lv {

// What the sequencer plays into: a General MIDI synthesizer.
class MidiSynth {
 public:
  virtual ~MidiSynth() = default;
  virtual void Message(uint8_t status, uint8_t data1, uint8_t data2) = 0;
  // Every sounding note of every channel ends (release tails may ring on).
  virtual void AllNotesOff() = 0;
  // Programs, controllers and pitch bends back to their power-on values.
  virtual void Reset() = 0;
  // Adds nothing: writes `frames` stereo frames of output.
  virtual void Render(float* left, float* right, int frames) = 0;
};

// Plays one song at a fixed sample rate, driven by the audio callback: each
// Render call moves the song on by the frames it renders. A play runs from
// the current position to the end once; stop keeps the position.
class Sequencer {
 public:
  Sequencer(MidiSong song, int sampleRate);

  void Play();
  void Stop();
  // Stops and moves to `ms` (clamped to the song); programs and controllers
  // are set as the song has them at that point.
  void Seek(int64_t ms, MidiSynth* synth);
  bool Playing() const { return playing_; }

  // Position in milliseconds; at the end it is the song's exact length.
  double PositionMs() const;
  int64_t PositionFloorMs() const;
  const MidiSong& Song() const { return song_; }

  // Renders `frames` frames, sending each due event to the synth just
  // before the frame it falls on. `synth` may be null (silent): the
  // position still moves. The output is the synth's alone (zeros without
  // one).
  void Render(MidiSynth* synth, float* left, float* right, int frames);

 private:
  int64_t FrameOf(int64_t units) const;
  void StopNotes(MidiSynth* synth);

  MidiSong song_;
  int rate_;
  std::vector<int64_t> eventFrames_;
  int64_t lengthFrames_ = 0;
  int64_t frame_ = 0;
  size_t next_ = 0;
  bool playing_ = false;
  bool notesPending_ = false;  // stop came while notes may sound
};

}  // namespace lv
