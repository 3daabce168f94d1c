#include "desktop/input.h"

#include "desktop/scancodes.h"

namespace lv {

// The pad controls that stand for the key `vk` are down.
bool PadDown(const KeyLatch& k, int vk) {
  if (k.pads.empty()) return false;
  PadKeys p = k.Pad();
  constexpr int kDead = 16000;
  for (SDL_GameController* c : k.pads) {
    auto button = [&](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(c, b) != 0; };
    int ax = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    int ay = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY);
    if (vk == p.left && (button(SDL_CONTROLLER_BUTTON_DPAD_LEFT) || ax < -kDead)) return true;
    if (vk == p.right && (button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) || ax > kDead)) return true;
    if (vk == p.up && (button(SDL_CONTROLLER_BUTTON_DPAD_UP) || ay < -kDead)) return true;
    if (vk == p.down && (button(SDL_CONTROLLER_BUTTON_DPAD_DOWN) || ay > kDead)) return true;
    if (vk == p.jump && button(SDL_CONTROLLER_BUTTON_A)) return true;
    if (vk == p.pause && button(SDL_CONTROLLER_BUTTON_START)) return true;
    if (vk == p.save && button(SDL_CONTROLLER_BUTTON_Y)) return true;
  }
  return false;
}

namespace {

class SdlKeyboard : public Keyboard {
 public:
  explicit SdlKeyboard(std::shared_ptr<KeyLatch> latch) : latch_(std::move(latch)) {}
  bool KeyDown(int vk) override {
    if (vk < 0 || vk > 255) return false;
    // Escape pauses and resumes where it is none of the game keys, as the
    // pad's Start button does: the query for the pause key sees it.
    bool escape = vk == latch_->Pad().pause && vk != kVkEscape && !latch_->IsGameKey(kVkEscape);
    bool latched = latch_->pressed[vk] || latch_->padPressed[vk] || (escape && latch_->pressed[kVkEscape]);
    latch_->pressed[vk] = false;
    latch_->padPressed[vk] = false;
    if (escape) latch_->pressed[kVkEscape] = false;
    // Keys typed into other programs are none of our business.
    if (!latch_->focused) return false;
    const Uint8* state = SDL_GetKeyboardState(nullptr);
    for (SDL_Scancode sc : ScancodesForVirtualKey(vk))
      if (state[sc]) return true;
    if (escape && state[SDL_SCANCODE_ESCAPE]) return true;
    return latched || PadDown(*latch_, vk);
  }

 private:
  std::shared_ptr<KeyLatch> latch_;
};

}  // namespace

std::unique_ptr<Keyboard> MakeSdlKeyboard(std::shared_ptr<KeyLatch> latch) {
  return std::make_unique<SdlKeyboard>(std::move(latch));
}

}  // namespace lv
