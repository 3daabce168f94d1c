// SPDX-License-Identifier: MIT
#pragma once
#include "media/music/mci.h"
#include "platform/platform.h"

namespace lv {

// The headless audio: waves go nowhere; the music device is real in all
// but sound. It reads the tune's true length, and its clock is the main
// loop's sleep step, so a playing tune's position grows by exactly the
// milliseconds passed to AdvanceClock.
class SilentAudio : public Audio {
 public:
  SilentAudio() : mci_(driver_) {}
  void PlayWave(const std::string&) override {}
  int SendMci(const std::string& command, std::string& reply) override { return mci_.Send(command, reply); }
  void AdvanceClock(int ms) override;

 private:
  class Driver : public MusicDriver {
   public:
    Result<std::unique_ptr<MusicDevice>> Open(const std::string& path) override;
  };
  Driver driver_;
  MciInterpreter mci_;
};

}  // namespace lv
