// SPDX-License-Identifier: MIT
#include "record/recorder.h"

#include "platform/forwarding_window.h"

namespace lv {

namespace {

class RecordingWindow : public ForwardingWindow {
 public:
  RecordingWindow(std::unique_ptr<Window> inner, Recorder& r) : ForwardingWindow(std::move(inner)), r_(r) {}
  bool ProcessMessages() override {
    bool close = ForwardingWindow::ProcessMessages();
    if (close) r_.NoteClose();
    return close;
  }

 private:
  Recorder& r_;
};

}  // namespace

Recorder::Recorder(Sink out, RecordingHeader header) : out_(std::move(out)), header_(std::move(header)) {}

Recorder::~Recorder() { Finish(); }

void Recorder::SetGame(const std::string& digest, const std::string& title) {
  header_.gameDigest = digest;
  header_.gameTitle = title;
}

void Recorder::Attach(Platform& p) {
  p.keyboard->Listen(this);
  p.window = std::make_unique<RecordingWindow>(std::move(p.window), *this);
}

namespace {

// A comment is one line: a title's control characters would end it.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return text;
}

}  // namespace

void Recorder::WriteHeader() {
  if (headerWritten_) return;
  headerWritten_ = true;
  std::string h = "# leapvista recording\n# seed ";
  h.append(std::to_string(header_.seed)).append("\n# settings");
  if (!header_.settings.empty()) h.append(" ").append(OneLine(header_.settings));
  h.append("\n");
  if (!header_.gameDigest.empty())
    h.append("# game ").append(header_.gameDigest).append(" ").append(OneLine(header_.gameTitle)).append("\n");
  out_(h);
}

void Recorder::Line(const std::string& rest) { out_(std::to_string(frame_) + rest + "\n"); }

void Recorder::BeginPass(int64_t frameCount) {
  WriteHeader();
  frame_ = frameCount;
  held_.clear();
  taps_.clear();
}

void Recorder::TookIn(const KeyIntake& in) {
  // A focus lost and found again in one step still drops the latches.
  if (focused_ && (!in.focused || in.dropped)) {
    Line(" !unfocus");
    focused_ = false;
  }
  if (!focused_ && in.focused) {
    Line(" !focus");
    focused_ = true;
  }
  if (!focused_ || in.dropped) latched_.clear();
  if (!focused_) return;
  for (int vk : in.latched)
    if (latched_.insert(vk).second) taps_.insert(vk);
}

void Recorder::Read(int vk, KeyRead how) {
  // Every query takes the replay's latch, as it takes the keyboard's.
  bool replayLatched = latched_.erase(vk) != 0;
  if (how == KeyRead::Held) {
    held_.insert(vk);
    taps_.erase(vk);
  } else if (how == KeyRead::Latched && !replayLatched && focused_ && !held_.count(vk)) {
    // A latch the step did not tell of (set before the key was one the
    // game asks for, or taken in by a query): tapped at this pass.
    taps_.insert(vk);
  }
}

void Recorder::EndPass() {
  if (!wroteKeys_ || held_ != written_) {
    std::string keys;
    for (int k : held_) keys.append(" ").append(std::to_string(k));
    Line(keys);
    written_ = held_;
    wroteKeys_ = true;
  }
  if (!taps_.empty()) {
    std::string taps;
    for (int k : taps_) taps.append(" +").append(std::to_string(k));
    Line(taps);
  }
  taps_.clear();
}

void Recorder::NoteClose() { Line(" !close"); }

void Recorder::Finish() {
  if (finished_) return;
  finished_ = true;
  WriteHeader();
}

}  // namespace lv
