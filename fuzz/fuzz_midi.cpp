// SPDX-License-Identifier: MIT
// The MIDI file reader, then the clocked device that plays what it read.
#include <cstdlib>

#include "fuzz_support.h"
#include "media/music/mci.h"
#include "media/music/midi.h"

// Refused input returns quietly; an accepted song must have a positive rate, a non-negative length
// and events in time order, or the process aborts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lv::Result<lv::MidiSong> read = lv::ParseMidi(lvfuzz::AsText(data, size));
  if (!read) return 0;
  const lv::MidiSong& song = read.value();
  if (song.unitsPerMs <= 0 || song.lengthUnits < 0) std::abort();
  for (size_t i = 1; i < song.events.size(); ++i)
    if (song.events[i].units < song.events[i - 1].units) std::abort();
  lv::ClockedMusicDevice device(song);
  device.Play();
  // Steps of 25, 1000025, 2000025 and 3000025 ms push far ahead, yet the position must stay within
  // the length.
  for (int i = 0; i < 4; ++i) device.AdvanceClock(25 + i * 1e6);
  if (device.PositionMs() > device.LengthMs() || device.PositionMs() < 0) std::abort();
  device.Seek(0);
  return 0;
}
