/*
 * Puts a script in the place of the platform's focus and keyboard, while drawing, captions and
 * message boxes still go to the real window. The window wrapper and the keyboard hold the same
 * HeadlessState, so both answer from one script position.
 */
#include "app/replay.h"

namespace lv {

namespace {

class ReplayWindow : public Window {
 public:
  ReplayWindow(std::unique_ptr<Window> inner, std::shared_ptr<HeadlessState> s)
      : inner_(std::move(inner)), s_(std::move(s)) {}
  void SetCaption(const std::string& t) override { inner_->SetCaption(t); }
  void SetIcon(const Surface& i, const std::vector<uint8_t>& o) override { inner_->SetIcon(i, o); }
  void Show() override { inner_->Show(); }
  bool IsActive() override { return s_->script.Focused(); }
  // The window's own close button still ends the replay.
  bool ProcessMessages() override {
    bool close = inner_->ProcessMessages();
    // The real messages are pumped first, whatever the script says. Clearing closePending makes
    // one scripted close count once.
    close = s_->closePending || close;
    s_->closePending = false;
    return close;
  }
  void Present(const Surface& c) override { inner_->Present(c); }
  void MessageBox(const std::string& c, const std::string& t, BoxIcon i) override {
    inner_->MessageBox(c, t, i);
  }
  void ShowProblem(const std::string& line) override { inner_->ShowProblem(line); }
  void Destroy() override { inner_->Destroy(); }

 private:
  std::unique_ptr<Window> inner_;
  std::shared_ptr<HeadlessState> s_;
};

}  // namespace

void AttachReplay(Platform& platform, std::shared_ptr<HeadlessState> state) {
  // The wrapper takes over the existing window, so platform.window must be filled before this
  // call.
  platform.window = std::make_unique<ReplayWindow>(std::move(platform.window), state);
  platform.keyboard = MakeScriptKeyboard(std::move(state));
}

}  // namespace lv
