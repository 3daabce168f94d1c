// SPDX-License-Identifier: MIT
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace lv {

// A window that stands in front of another and hands every call on: the
// base of the wrappers (replay, recording, launches), which override only
// what they change, so that no call is ever dropped by one of them.
class ForwardingWindow : public Window {
 public:
  explicit ForwardingWindow(std::unique_ptr<Window> inner) : inner_(std::move(inner)) {}
  void SetCaption(const std::string& utf8) override { inner_->SetCaption(utf8); }
  void SetIcon(const Surface& icon, const std::vector<uint8_t>& opaque) override { inner_->SetIcon(icon, opaque); }
  void Show() override { inner_->Show(); }
  bool IsActive() override { return inner_->IsActive(); }
  bool ProcessMessages() override { return inner_->ProcessMessages(); }
  void Present(const Surface& client) override { inner_->Present(client); }
  void MessageBox(const std::string& caption, const std::string& text, BoxIcon icon) override {
    inner_->MessageBox(caption, text, icon);
  }
  void ShowProblem(const std::string& line) override { inner_->ShowProblem(line); }
  std::optional<std::string> TakeOpenRequest() override { return inner_->TakeOpenRequest(); }
  void Destroy() override { inner_->Destroy(); }

 protected:
  Window& Inner() { return *inner_; }

 private:
  std::unique_ptr<Window> inner_;
};

}  // namespace lv
