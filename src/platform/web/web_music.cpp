#include "platform/web/web_music.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "platform/sequencer.h"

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

// What the sequencer plays into here: nothing sounds on this thread; each
// call is written down with the audio frame it falls on.
class EventRecorder : public MidiSynth {
 public:
  std::vector<double>* out = nullptr;  // null: the device keeps time silently
  int64_t frame = 0;                    // the audio frame of the sequencer's next frame, lead included

  void Message(uint8_t status, uint8_t data1, uint8_t data2) override { Put(status, data1, data2); }
  void AllNotesOff() override { Put(kTuneAllNotesOff, 0, 0); }
  void Reset() override { Put(kTuneReset, 0, 0); }
  void Render(float*, float*, int frames) override { frame += frames; }

 private:
  void Put(double status, double data1, double data2) {
    if (!out) return;
    out->insert(out->end(), {static_cast<double>(frame), status, data1, data2});
  }
};

}  // namespace

// A tune whose sequencer follows the audio clock: before any answer or
// command it is moved on by the frames the clock has run since.
class WebTuneDevice : public MusicDevice {
 public:
  WebTuneDevice(WebMusic& music, MidiSong song)
      : music_(music), seq_(std::move(song), music.Rate()), length_(seq_.Song().LengthMs()),
        lead_(static_cast<int64_t>(kTuneLeadMs) * music.Rate() / 1000) {
    clock_ = static_cast<int64_t>(std::floor(music_.NowFrame()));
  }
  ~WebTuneDevice() override {
    CatchUp();
    if (music_.Drives(this)) {
      Begin();
      recorder_.AllNotesOff();
      Flush();
    }
    music_.Forget(this);
  }

  // The programs and controllers of the start, as the desktop's device sets
  // them when it opens.
  void Start() {
    Begin();
    seq_.Seek(0, &recorder_);
    Flush();
  }

  int64_t LengthMs() override { return length_; }
  int64_t PositionMs() override {
    CatchUp();
    return seq_.PositionFloorMs();
  }
  bool Playing() override {
    CatchUp();
    return seq_.Playing();
  }
  void Play() override {
    CatchUp();
    seq_.Play();
  }
  void Stop() override {
    CatchUp();
    seq_.Stop();
    // The notes end at the frame the stop came at, not a pass later.
    Begin();
    seq_.Render(&recorder_, scratch_.data(), scratch_.data(), 0);
    Flush();
  }
  void Seek(int64_t ms) override {
    CatchUp();
    Begin();
    seq_.Seek(ms, &recorder_);
    Flush();
  }
  void AdvanceClock(double) override { CatchUp(); }

  // Runs the sequencer over the frames the audio clock has run since the
  // last call; its events go out stamped a lead ahead of the clock.
  void CatchUp() {
    int64_t now = static_cast<int64_t>(std::floor(music_.NowFrame()));
    if (now <= clock_) return;
    Begin();
    int64_t left = now - clock_;
    while (left > 0) {
      int n = static_cast<int>(std::min<int64_t>(left, static_cast<int64_t>(scratch_.size())));
      seq_.Render(&recorder_, scratch_.data(), scratch_.data(), n);
      left -= n;
    }
    clock_ = now;
    Flush();
  }

 private:
  void Begin() {
    recorder_.out = music_.Drives(this) ? &batch_ : nullptr;
    recorder_.frame = clock_ + lead_;
  }
  void Flush() {
    if (!batch_.empty()) music_.Send(batch_);
    batch_.clear();
  }

  WebMusic& music_;
  Sequencer seq_;
  int64_t length_;
  int64_t lead_;
  int64_t clock_ = 0;  // the audio frame the sequencer stands at
  EventRecorder recorder_;
  std::vector<double> batch_;
  std::vector<float> scratch_ = std::vector<float>(4096);
};

WebMusic::WebMusic() : rate_(lv_js_tune_rate()), mci_(std::make_unique<MciInterpreter>(*this)) {}

WebMusic::~WebMusic() { mci_.reset(); }

int WebMusic::SendMci(const std::string& command, std::string& reply) { return mci_->Send(command, reply); }

void WebMusic::AdvanceClock(int ms) {
  mci_->ForEachDevice([ms](MusicDevice& d) { d.AdvanceClock(ms); });
}

std::unique_ptr<MusicDevice> WebMusic::Open(const std::string& path, int& error) {
  MidiSong song;
  std::string why;
  error = LoadSong(path, song, why);
  if (error != kMciOk) return nullptr;
  if (rate_ <= 0) return std::make_unique<ClockedMusicDevice>(song);
  auto d = std::make_unique<WebTuneDevice>(*this, std::move(song));
  live_.push_back(d.get());
  d->Start();
  return d;
}

double WebMusic::NowFrame() const { return lv_js_tune_now(); }

void WebMusic::Send(const std::vector<double>& events) {
  lv_js_tune_send(events.data(), static_cast<int>(events.size()));
}

void WebMusic::Forget(WebTuneDevice* d) { live_.erase(std::remove(live_.begin(), live_.end(), d), live_.end()); }

}  // namespace lv
