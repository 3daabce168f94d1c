/*
 * Writes a session's keys, focus changes and close as lines of text that start with a frame
 * number. Wrappers around the platform's keyboard and window pass calls on and report the answers
 * to the Recorder. Keys gather between BeginPass and EndPass, which writes them if they changed;
 * focus and close lines are written at once.
 */
#include "app/recorder.h"

namespace lv {

namespace {

class RecordingKeyboard : public Keyboard {
 public:
  RecordingKeyboard(std::unique_ptr<Keyboard> inner, Recorder& r) : inner_(std::move(inner)), r_(r) {}
  bool KeyDown(int vk) override {
    bool down = inner_->KeyDown(vk);
    // Only keys that are asked about and found down are noted, so a key nobody polls leaves no
    // trace.
    if (down) r_.NoteKey(vk);
    return down;
  }

 private:
  std::unique_ptr<Keyboard> inner_;
  Recorder& r_;
};

class RecordingWindow : public Window {
 public:
  RecordingWindow(std::unique_ptr<Window> inner, Recorder& r) : inner_(std::move(inner)), r_(r) {}
  void SetCaption(const std::string& t) override { inner_->SetCaption(t); }
  void SetIcon(const Surface& s, const std::vector<uint8_t>& o) override { inner_->SetIcon(s, o); }
  void Show() override { inner_->Show(); }
  bool IsActive() override {
    bool a = inner_->IsActive();
    r_.NoteActive(a);
    return a;
  }
  bool ProcessMessages() override {
    bool close = inner_->ProcessMessages();
    if (close) r_.NoteClose();
    return close;
  }
  void Present(const Surface& c) override { inner_->Present(c); }
  void MessageBox(const std::string& c, const std::string& t, BoxIcon i) override { inner_->MessageBox(c, t, i); }
  void ShowProblem(const std::string& line) override { inner_->ShowProblem(line); }
  std::optional<std::string> TakeOpenRequest() override { return inner_->TakeOpenRequest(); }
  void Destroy() override { inner_->Destroy(); }

 private:
  std::unique_ptr<Window> inner_;
  Recorder& r_;
};

}  // namespace

Recorder::Recorder(FILE* out, uint32_t seed) : out_(out) {
  std::fprintf(out_, "# seed %u: replay with --seed %u\n", seed, seed);
}

Recorder::~Recorder() { Finish(); }

void Recorder::Attach(Platform& p) {
  // The wrappers take over the old objects and keep a reference to this Recorder, which must
  // therefore outlive their use.
  p.keyboard = std::make_unique<RecordingKeyboard>(std::move(p.keyboard), *this);
  p.window = std::make_unique<RecordingWindow>(std::move(p.window), *this);
}

void Recorder::BeginPass(int64_t frameCount) {
  frame_ = frameCount;
  keys_.clear();
}

void Recorder::WriteKeys() {
  // The first pass writes a line even with no keys. After that, key 37 held from frame 5 through 8
  // gives "5 37", then a bare "9" for the release.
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

// Flushes once and leaves the stream open. The destructor calls this too, so the stream must stay
// open until one of them has run.
void Recorder::Finish() {
  if (finished_) return;
  finished_ = true;
  std::fflush(out_);
}

}  // namespace lv
