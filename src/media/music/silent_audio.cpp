// SPDX-License-Identifier: MIT
#include "media/music/silent_audio.h"

namespace lv {

std::unique_ptr<MusicDevice> SilentAudio::Driver::Open(const std::string& path, int& error) {
  Result<MidiSong> song = LoadSong(path);
  if (!song) {
    error = TuneOpenError(song.problem());
    return nullptr;
  }
  error = kMciOk;
  return std::make_unique<ClockedMusicDevice>(song.value());
}

void SilentAudio::AdvanceClock(int ms) {
  mci_.ForEachDevice([ms](MusicDevice& d) { d.AdvanceClock(ms); });
}

}  // namespace lv
