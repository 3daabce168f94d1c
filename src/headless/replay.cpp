// SPDX-License-Identifier: MIT
#include "headless/replay.h"

#include "platform/forwarding_window.h"

namespace lv {

namespace {

// Wraps the platform's window so that focus comes from the script and a close from either, and
// swaps the keyboard for the script's.
class ReplayWindow : public ForwardingWindow {
 public:
  ReplayWindow(std::unique_ptr<Window> inner, std::shared_ptr<HeadlessState> s)
      : ForwardingWindow(std::move(inner)), s_(std::move(s)) {}
  bool IsActive() override { return s_->script.Focused(); }
  // The window's own close button still ends the replay.
  bool ProcessMessages() override {
    // Called on its own line so the real window's messages are handled even when a scripted close
    // is pending; behind the || it could be skipped.
    bool close = ForwardingWindow::ProcessMessages();
    close = s_->closePending || close;
    s_->closePending = false;
    HeadlessTookIn(*s_);
    return close;
  }

 private:
  std::shared_ptr<HeadlessState> s_;
};

}  // namespace

void AttachReplay(Platform& platform, std::shared_ptr<HeadlessState> state) {
  platform.window = std::make_unique<ReplayWindow>(std::move(platform.window), state);
  platform.keyboard = MakeScriptKeyboard(std::move(state));
}

}  // namespace lv
