// SPDX-License-Identifier: MIT
#include "desktop/input.h"

#include <optional>

#include "desktop/scancodes.h"

namespace lv {

// Translates SDL input into calls on the key model, and answers the game's key queries from the
// model in the shared KeyLatch. Presses and pad events arrive one at a time, while held keys are
// read from SDL's state as a whole. A press reports the scancode's own virtual key, if it has one,
// then whichever of 16, 17 and 18 lists that scancode too.
void FeedKeyPress(KeyModel& model, SDL_Scancode sc) {
  if (int v = VirtualKeyForScancode(sc)) model.Press(v);
  // The generic keys take the presses of their left and right forms.
  for (int g : {16, 17, 18})
    for (SDL_Scancode s : ScancodesForVirtualKey(g))
      if (s == sc) model.Press(g);
}

namespace {

std::optional<PadControl> ControlOf(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadControl::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadControl::Right;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadControl::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadControl::Down;
    case SDL_CONTROLLER_BUTTON_A: return PadControl::A;
    case SDL_CONTROLLER_BUTTON_START: return PadControl::Start;
    case SDL_CONTROLLER_BUTTON_Y: return PadControl::Y;
    default: return std::nullopt;
  }
}

}  // namespace

void FeedPadEvent(KeyModel& model, const SDL_Event& e) {
  switch (e.type) {
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      // A button without a PadControl yields nullopt and never reaches the model.
      if (auto c = ControlOf(e.cbutton.button)) model.PadButton(e.cbutton.which, *c, e.type == SDL_CONTROLLERBUTTONDOWN);
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) model.PadAxis(e.caxis.which, kPadAxisX, e.caxis.value);
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) model.PadAxis(e.caxis.which, kPadAxisY, e.caxis.value);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      // For a removal SDL gives the instance id here, the same id that button and axis events
      // carry.
      model.PadGone(e.cdevice.which);
      break;
    default:
      break;
  }
}

// SDL's keyboard state is what is held: it follows the real keys, where
// events may also come from elsewhere.
void FeedHeldKeys(KeyModel& model) {
  // SDL owns this array and refreshes it as events are pumped, so it must not be freed.
  const Uint8* state = SDL_GetKeyboardState(nullptr);
  for (int vk = 1; vk < 256; ++vk) {
    bool held = false;
    // One scancode down is enough; a key with no scancodes is reported as not held.
    for (SDL_Scancode sc : ScancodesForVirtualKey(vk))
      if (state[sc]) held = true;
    model.Hold(vk, held);
  }
}

namespace {

class SdlKeyboard : public Keyboard {
 public:
  explicit SdlKeyboard(std::shared_ptr<KeyLatch> latch) : latch_(std::move(latch)) {}
  bool KeyDown(int vk) override { return latch_->model.KeyDown(vk); }
  void Listen(KeyListener* listener) override { latch_->model.Listen(listener); }

 private:
  // Shared ownership keeps the model alive as long as this keyboard.
  std::shared_ptr<KeyLatch> latch_;
};

}  // namespace

std::unique_ptr<Keyboard> MakeSdlKeyboard(std::shared_ptr<KeyLatch> latch) {
  return std::make_unique<SdlKeyboard>(std::move(latch));
}

}  // namespace lv
