#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/mci.h"

namespace lv {

class WebTuneDevice;

// The tune in the page: our MCI interpreter over devices that run our
// sequencer on the audio clock. Each device moves its sequencer on by the
// frames the page's audio clock has run, and sends every event the
// sequencer plays, stamped with its audio frame plus a fixed lead, to the
// page's synthesizer worklet (web/music-worklet.js), which plays it at that
// very frame. The lead covers the game loop's pacing, so no note waits for
// the next pass. Without Web Audio the devices keep time by the passes.
class WebMusic : public MusicDriver {
 public:
  WebMusic();
  ~WebMusic() override;
  int SendMci(const std::string& command, std::string& reply);
  // Called after each pass: moves every device to the audio clock, so the
  // next events are sent well before their frame.
  void AdvanceClock(int ms);

  std::unique_ptr<MusicDevice> Open(const std::string& path, int& error) override;

  // For the devices: the audio frame now, and the sending of events.
  double NowFrame() const;
  int Rate() const { return rate_; }
  // The newest open tune drives the synthesizer; any older one keeps time
  // silently, as on the desktop.
  bool Drives(const WebTuneDevice* d) const { return !live_.empty() && live_.back() == d; }
  void Send(const std::vector<double>& events);
  void Forget(WebTuneDevice* d);

 private:
  int rate_ = 0;  // 0: the page has no Web Audio
  std::vector<WebTuneDevice*> live_;
  std::unique_ptr<MciInterpreter> mci_;  // last: its devices leave `live_` as it goes
};

// The lead, in milliseconds, of every event over the audio clock: three
// 25 ms passes and a margin for the browser's timers.
constexpr int kTuneLeadMs = 100;

// What the worklet is sent: four numbers an event (audio frame, status,
// data1, data2); these statuses stand for the synthesizer's own calls.
constexpr double kTuneAllNotesOff = 1;
constexpr double kTuneReset = 2;

}  // namespace lv
