// SPDX-License-Identifier: MIT
#include "media/music/silent_audio.h"

namespace lv {

std::unique_ptr<MusicDevice> SilentAudio::Driver::Open(const std::string& path, int& error) {
  MidiSong song;
  std::string why;
  error = LoadSong(path, song, why);
  if (error != kMciOk) return nullptr;
  return std::make_unique<ClockedMusicDevice>(song);
}

void SilentAudio::AdvanceClock(int ms) {
  mci_.ForEachDevice([ms](MusicDevice& d) { d.AdvanceClock(ms); });
}

}  // namespace lv
