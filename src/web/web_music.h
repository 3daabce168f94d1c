// SPDX-License-Identifier: MIT
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "media/music/mci.h"
#include "media/music/stamped_tune.h"

namespace lv {

// The tune in the page: our MCI interpreter over devices that run our
// sequencer on the page's audio clock (media/music/stamped_tune.h) and send
// their events to the synthesizer worklet of web/music-worklet.js. Without
// Web Audio worklets the devices keep time by the passes, silently.
class WebMusic : public MusicDriver, public StampedOutput {
 public:
  WebMusic();
  ~WebMusic() override;
  int SendMci(const std::string& command, std::string& reply);
  // Called after each pass: every device catches up with the audio clock,
  // so the next events go out well before their frame.
  void AdvanceClock(int ms);

  Result<std::unique_ptr<MusicDevice>> Open(const std::string& path) override;

  double NowFrame() override;
  bool Drives(const MusicDevice* d) override { return !live_.empty() && live_.back() == d; }
  void Send(const std::vector<double>& events) override;
  void Closed(const MusicDevice* d) override;

 private:
  int rate_ = 0;  // 0: the page has no Web Audio worklets
  std::vector<const MusicDevice*> live_;
  std::unique_ptr<MciInterpreter> mci_;  // last: its devices leave `live_` as it goes
};

// The lead of every event over the audio clock, in milliseconds: four
// 25 ms passes, so a late pass or a slow timer delays no note.
constexpr int kTuneLeadMs = 100;

}  // namespace lv
