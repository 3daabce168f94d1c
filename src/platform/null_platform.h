// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <vector>

#include "platform/platform.h"

namespace lv {

// The null back end: parts of the seam that show, play, ask and draw
// nothing. A back end fills with them what it has no machine for (the
// headless run's sound card, the check's window and dialogs, a page served
// without its glyph file), so that the game never meets an empty part.

// Never shown, never active, never closed; its boxes go nowhere.
class NullWindow : public Window {
 public:
  void SetCaption(const std::string&) override {}
  void SetIcon(const Surface&, const std::vector<uint8_t>&) override {}
  void Show() override {}
  bool IsActive() override { return false; }
  bool ProcessMessages() override { return false; }
  void Present(const Surface&) override {}
  void MessageBox(const std::string&, const std::string&, BoxIcon) override {}
  void Destroy() override {}
};

// Waves and music go nowhere; every MCI command fails as for a machine with
// no such device.
class NullAudio : public Audio {
 public:
  void PlayWave(const std::string&) override {}
  int SendMci(const std::string&, std::string& reply) override {
    reply.clear();
    return 263;  // MCIERR_INVALID_DEVICE_NAME
  }
};

// Every open-file dialog is cancelled.
class NullDialogs : public Dialogs {
 public:
  std::string OpenFile(const std::string&, const std::string&, const std::string&) override { return ""; }
};

// Draws no glyph.
class NullText : public TextRenderer {
 public:
  void Print(Canvas&, int, int, int, Color, const std::string&) override {}
};

}  // namespace lv
