// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace lv {

// A standard MIDI file, read into one time-ordered list of the events a
// synthesizer needs, with exact times.
//
// Times are kept as whole "units" with a per-song number of units per
// millisecond, so a tempo map sums without rounding: for a metrical
// division a unit is 1/PPQ of a microsecond; for an SMPTE division it is a
// fraction of a millisecond fixed by the frame rate.
struct MidiEvent {
  int64_t units = 0;   // time from the start of the song
  uint8_t status = 0;  // channel message status byte (0x80..0xEF)
  uint8_t data1 = 0;
  uint8_t data2 = 0;
  uint32_t order = 0;  // file order, so equal times keep their sequence
};

struct MidiSong {
  int format = 0;
  int tracksDeclared = 0;
  int tracksRead = 0;
  int tempoChanges = 0;
  bool smpte = false;
  int division = 0;  // ticks per quarter note, or ticks per frame (SMPTE)
  int64_t unitsPerMs = 1;
  int64_t lengthUnits = 0;         // end of the longest track
  std::vector<MidiEvent> events;   // channel messages only, sorted
  std::string damage;              // empty, or what stopped the reading early

  double ToMs(int64_t units) const { return static_cast<double>(units) / static_cast<double>(unitsPerMs); }
  // Whole milliseconds, rounded down.
  int64_t FloorMs(int64_t units) const { return units / unitsPerMs; }
  int64_t LengthMs() const { return FloorMs(lengthUnits); }
};

// Reads a file's bytes: the song, or the problem (without a path) when the
// file is not a MIDI file we can play (no header, format 2, an invalid
// division). A damaged or truncated track is kept up to the damage, with
// `damage` set.
Result<MidiSong> ParseMidi(std::string_view bytes);

}  // namespace lv
