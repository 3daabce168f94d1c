// SPDX-License-Identifier: MIT
#include "web/web_music.h"

#include <emscripten.h>

#include <algorithm>

// The page's side is web/music.js (window.lvTune).

// clang-format off
EM_JS(int, lv_js_tune_rate, (), { return window.lvTune ? window.lvTune.rate() : 0; });
EM_JS(double, lv_js_tune_now, (), { return window.lvTune.now(); });
EM_JS(void, lv_js_tune_send, (const double* events, int count), {
  window.lvTune.send(HEAPF64.subarray(events >> 3, (events >> 3) + count));
});
// clang-format on

namespace lv {

namespace {
WebMusic* g_music = nullptr;  // for the page's pump while the game waits
}  // namespace

WebMusic::WebMusic() : rate_(lv_js_tune_rate()), mci_(std::make_unique<MciInterpreter>(*this)) { g_music = this; }

WebMusic::~WebMusic() {
  if (g_music == this) g_music = nullptr;
  mci_.reset();
}

int WebMusic::SendMci(const std::string& command, std::string& reply) { return mci_->Send(command, reply); }

void WebMusic::AdvanceClock(int ms) {
  mci_->ForEachDevice([ms](MusicDevice& d) { d.AdvanceClock(ms); });
}

Result<std::unique_ptr<MusicDevice>> WebMusic::Open(const std::string& path) {
  Result<MidiSong> song = LoadSong(path);
  if (!song) return song.problem();
  if (rate_ <= 0) return std::unique_ptr<MusicDevice>(std::make_unique<ClockedMusicDevice>(song.value()));
  auto d = std::make_unique<StampedTuneDevice>(*this, std::move(song.value()), rate_,
                                               static_cast<int64_t>(kTuneLeadMs) * rate_ / 1000);
  live_.push_back(d.get());
  d->Start();
  return std::unique_ptr<MusicDevice>(std::move(d));
}

double WebMusic::NowFrame() { return lv_js_tune_now(); }

void WebMusic::Send(const std::vector<double>& events) {
  lv_js_tune_send(events.data(), static_cast<int>(events.size()));
}

void WebMusic::Closed(const MusicDevice* d) { live_.erase(std::remove(live_.begin(), live_.end(), d), live_.end()); }

}  // namespace lv

// The page calls this when the game has not asked the clock for a while (a
// message box, the open dialog, a slow pass): the tune plays on as the
// desktop's does in its audio thread. The game is then waiting outside
// every device call, so the devices are whole.
extern "C" EMSCRIPTEN_KEEPALIVE void lv_web_tune_pump() {
  if (lv::g_music) lv::g_music->AdvanceClock(0);
}
