// SPDX-License-Identifier: MIT
#include "headless/headless.h"

#include "base/report.h"
#include "platform/null_platform.h"
#include "platform/precise_sleep.h"

namespace lv {

namespace {

// Stands in for window, keyboard, dialogs and clock with parts that share one HeadlessState.
// HeadlessBeginPass moves the script along and may leave a close request there; ProcessMessages
// then hands the request on and tells the listener what came in, and key queries read the script.
// Begin a pass before its message step, or that step sees the focus and close request of the pass
// before.
class HeadlessWindow : public Window {
 public:
  explicit HeadlessWindow(std::shared_ptr<HeadlessState> s) : s_(std::move(s)) {}
  void SetCaption(const std::string& utf8) override { s_->caption = utf8; }
  void SetIcon(const Surface&, const std::vector<uint8_t>&) override {}
  void Show() override { s_->shown = true; }
  bool IsActive() override { return s_->script.Focused(); }
  bool ProcessMessages() override {
    // Reading the request takes it: one scripted close gives true once, then false until another
    // falls due.
    bool c = s_->closePending;
    s_->closePending = false;
    HeadlessTookIn(*s_);
    return c;
  }
  void Present(const Surface&) override {}
  void MessageBox(const std::string& caption, const std::string& text, BoxIcon) override {
    ReportVerbatim("message box: " + caption + ": " + text);
  }
  void Destroy() override {}

 private:
  std::shared_ptr<HeadlessState> s_;
};

class HeadlessKeyboard : public Keyboard {
 public:
  explicit HeadlessKeyboard(std::shared_ptr<HeadlessState> s) : s_(std::move(s)) {}
  bool KeyDown(int vk) override {
    // One query for each call, since it takes the key's latch: a second would read a tapped key as
    // up, and the listener must get the reading the game got.
    KeyRead how = s_->script.Query(vk);
    if (s_->listener) s_->listener->Read(vk, how);
    return how != KeyRead::Up;
  }
  void Listen(KeyListener* listener) override { s_->listener = listener; }

 private:
  std::shared_ptr<HeadlessState> s_;
};

class HeadlessDialogs : public Dialogs {
 public:
  explicit HeadlessDialogs(std::shared_ptr<HeadlessState> s) : s_(std::move(s)) {}
  std::string OpenFile(const std::string&, const std::string&, const std::string&) override {
    // With the answers used up, a dialog returns an empty string.
    if (s_->openAnswers.empty()) return {};
    std::string a = s_->openAnswers.front();
    s_->openAnswers.pop_front();
    return a;
  }

 private:
  std::shared_ptr<HeadlessState> s_;
};

class HeadlessClock : public Clock {
 public:
  explicit HeadlessClock(std::shared_ptr<HeadlessState> s) : s_(std::move(s)) {}
  void FrameSleep(int ms) override {
    if (s_->realtime) SleepPrecisely(ms);
  }
  void Sleep(int ms) override {
    if (s_->realtime) SleepPrecisely(ms);
  }

 private:
  std::shared_ptr<HeadlessState> s_;
};

}  // namespace

std::shared_ptr<HeadlessState> InstallHeadless(Platform& platform, HeadlessConfig config) {
  auto s = std::make_shared<HeadlessState>();
  s->script = std::move(config.script);
  s->openAnswers = std::move(config.openAnswers);
  s->realtime = config.realtime;
  platform.window = std::make_unique<HeadlessWindow>(s);
  platform.keyboard = std::make_unique<HeadlessKeyboard>(s);
  platform.dialogs = std::make_unique<HeadlessDialogs>(s);
  platform.clock = std::make_unique<HeadlessClock>(s);
  // Only the audio a caller has already set is kept; the other four parts are replaced.
  if (!platform.audio) platform.audio = std::make_unique<NullAudio>();
  return s;
}

// The state is shared, so a listener set through this keyboard is the one HeadlessTookIn tells.
std::unique_ptr<Keyboard> MakeScriptKeyboard(std::shared_ptr<HeadlessState> state) {
  return std::make_unique<HeadlessKeyboard>(std::move(state));
}

void HeadlessBeginPass(HeadlessState& state, int64_t frameCount) {
  // Only ever sets the flag, so a request not yet picked up outlasts later passes.
  if (state.script.Advance(frameCount)) state.closePending = true;
}

void HeadlessTookIn(HeadlessState& state) {
  if (!state.listener) return;
  KeyIntake in;
  in.focused = state.script.Focused();
  in.dropped = state.script.Dropped();
  // LatchedUp takes no latch, so the queries that follow still find them.
  in.latched = state.script.LatchedUp();
  state.listener->TookIn(in);
}

}  // namespace lv
