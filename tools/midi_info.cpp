// SPDX-License-Identifier: MIT
// leapvista-midi-info FILE...: one line per MIDI file, as the player reads it:
// its length in milliseconds (what "status ... length" answers), format,
// tracks, division, tempo changes, events, and any damage or refusal.
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/files.h"
#include "media/music/midi.h"

// A file that can't be read or is refused sets the status to 1, but the loop goes on, so later
// files still get their line. A song that parses with damage leaves the status as it was.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: leapvista-midi-info FILE...\n");
    return 2;
  }
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    std::string name = std::filesystem::path(argv[i]).filename().string();
    lv::Result<lv::FilePrefix> file = lv::ReadFilePrefix(argv[i], lv::kTuneLimit);
    if (!file) {
      // Failures go to stdout like the results, keeping one line per argument in argument order.
      std::printf("%s: cannot read the file: %s\n", name.c_str(), file.problem().reason.c_str());
      status = 1;
      continue;
    }
    const lv::FilePrefix& bytes = file.value();
    // This check must come before ParseMidi, which would otherwise be given only the front part of
    // the tune.
    if (bytes.truncated) {
      std::printf("%s: refused: larger than %s, the most of a tune the player reads\n", name.c_str(),
                  lv::SizeText(lv::kTuneLimit).c_str());
      status = 1;
      continue;
    }
    lv::Result<lv::MidiSong> read = lv::ParseMidi(bytes.bytes);
    if (!read) {
      std::printf("%s: refused: %s\n", name.c_str(), read.problem().reason.c_str());
      status = 1;
      continue;
    }
    const lv::MidiSong& song = read.value();
    // The length appears twice: LengthMs() as whole milliseconds, then lengthUnits through ToMs()
    // to three decimals. Tracks are read/declared, so 3/4 means one declared track wasn't read.
    std::printf("%s: length %lld ms (%.3f), format %d, tracks %d/%d, %s %d, tempo changes %d, events %zu%s%s\n",
                name.c_str(), static_cast<long long>(song.LengthMs()), song.ToMs(song.lengthUnits), song.format,
                song.tracksRead, song.tracksDeclared, song.smpte ? "ticks/frame" : "ppq", song.division,
                song.tempoChanges, song.events.size(), song.damage.empty() ? "" : ", damaged: ",
                song.damage.c_str());
  }
  return status;
}
