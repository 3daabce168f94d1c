// SPDX-License-Identifier: MIT
// The music command interpreter: the input is a list of command strings,
// one a line, sent in order to an interpreter whose driver opens real tunes
// from the scratch folder (one good tune, tune.mid) on a clock.
#include <algorithm>

#include "fuzz_support.h"
#include "media/music/mci.h"

namespace {

class ClockDriver : public lv::MusicDriver {
 public:
  lv::Result<std::unique_ptr<lv::MusicDevice>> Open(const std::string& path) override {
    lv::Result<lv::MidiSong> song = lv::LoadSong(path);
    if (!song) return song.problem();
    return std::unique_ptr<lv::MusicDevice>(std::make_unique<lv::ClockedMusicDevice>(song.value()));
  }
};

void WriteTune() {
  static bool done = [] {
    std::filesystem::copy_file(std::filesystem::path(LV_SOURCE_DIR) / "games/demo/tune.mid",
                               lvfuzz::Scratch() / "tune.mid", std::filesystem::copy_options::overwrite_existing);
    std::filesystem::current_path(lvfuzz::Scratch());
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteTune();
  ClockDriver driver;
  lv::MciInterpreter mci(driver);
  std::string_view text = lvfuzz::AsText(data, size);
  int sent = 0;
  while (!text.empty() && sent++ < 64) {
    size_t end = std::min(text.find('\n'), text.size());
    std::string reply;
    mci.Send(std::string(text.substr(0, end)), reply);
    mci.ForEachDevice([](lv::MusicDevice& d) { d.AdvanceClock(25); });
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  std::string reply;
  mci.Send("close all", reply);
  return 0;
}
