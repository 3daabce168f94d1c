// SPDX-License-Identifier: MIT
#include "media/music/silent_audio.h"

namespace lv {

// Opens a tune as a ClockedMusicDevice, passing a load problem on to the caller, and forwards
// clock steps to the interpreter's devices.
Result<std::unique_ptr<MusicDevice>> SilentAudio::Driver::Open(const std::string& path) {
  Result<MidiSong> song = LoadSong(path);
  if (!song) return song.problem();
  return std::unique_ptr<MusicDevice>(std::make_unique<ClockedMusicDevice>(song.value()));
}

void SilentAudio::AdvanceClock(int ms) {
  mci_.ForEachDevice([ms](MusicDevice& d) { d.AdvanceClock(ms); });
}

}  // namespace lv
