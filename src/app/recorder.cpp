// SPDX-License-Identifier: MIT
#include "app/recorder.h"

#include "platform/forwarding_window.h"

namespace lv {

namespace {

// Writes a session as a script of held keys, focus changes and close requests while the game runs.
// Wrappers around the platform's keyboard and window pass each question on and report the answer
// to the Recorder, which gathers the keys seen down between BeginPass and EndPass. The wrappers
// hold plain references, so the Recorder must outlive their use.
class RecordingKeyboard : public Keyboard {
 public:
  RecordingKeyboard(std::unique_ptr<Keyboard> inner, Recorder& r) : inner_(std::move(inner)), r_(r) {}
  bool KeyDown(int vk) override {
    bool down = inner_->KeyDown(vk);
    if (down) r_.NoteKey(vk);
    return down;
  }

 private:
  std::unique_ptr<Keyboard> inner_;
  Recorder& r_;
};

class RecordingWindow : public ForwardingWindow {
 public:
  RecordingWindow(std::unique_ptr<Window> inner, Recorder& r) : ForwardingWindow(std::move(inner)), r_(r) {}
  bool IsActive() override {
    bool a = ForwardingWindow::IsActive();
    r_.NoteActive(a);
    return a;
  }
  bool ProcessMessages() override {
    bool close = ForwardingWindow::ProcessMessages();
    if (close) r_.NoteClose();
    return close;
  }

 private:
  Recorder& r_;
};

}  // namespace

Recorder::Recorder(FILE* out, uint32_t seed) : out_(out) {
  std::fprintf(out_, "# seed %u: replay with --seed %u\n", seed, seed);
}

Recorder::~Recorder() { Finish(); }

void Recorder::Attach(Platform& p) {
  p.keyboard = std::make_unique<RecordingKeyboard>(std::move(p.keyboard), *this);
  p.window = std::make_unique<RecordingWindow>(std::move(p.window), *this);
}

void Recorder::BeginPass(int64_t frameCount) {
  frame_ = frameCount;
  keys_.clear();
}

void Recorder::WriteKeys() {
  // A line is written only on a change: key 37 held in passes 5 to 9 gives "5 37", then "10".
  // wroteAny_ makes the first pass write its line even with no keys down.
  if (wroteAny_ && keys_ == written_) return;
  std::fprintf(out_, "%lld", static_cast<long long>(frame_));
  for (int k : keys_) std::fprintf(out_, " %d", k);
  std::fputc('\n', out_);
  written_ = keys_;
  wroteAny_ = true;
}

void Recorder::EndPass() { WriteKeys(); }

void Recorder::NoteKey(int vk) {
  // A key seen down means the window had the focus.
  if (!focused_) NoteActive(true);
  keys_.insert(vk);
}

void Recorder::NoteActive(bool active) {
  if (active == focused_) return;
  focused_ = active;
  std::fprintf(out_, "%lld %s\n", static_cast<long long>(frame_), active ? "!focus" : "!unfocus");
}

void Recorder::NoteClose() { std::fprintf(out_, "%lld !close\n", static_cast<long long>(frame_)); }

void Recorder::Finish() {
  // The destructor calls this again, perhaps after the owner has closed the file, so a second call
  // must not touch out_.
  if (finished_) return;
  finished_ = true;
  std::fflush(out_);
}

}  // namespace lv
