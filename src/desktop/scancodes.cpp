// SPDX-License-Identifier: MIT
#include "desktop/scancodes.h"

#include <array>

#include "input/vk.h"

namespace lv {

namespace {

// Translates between Windows virtual key codes and SDL scancodes, both ways, from one table built
// on first use. The constructor passes each pair to Add, which files it in both directions; the
// two public functions check the range of their argument and then only read. The order of the Add
// calls matters, because the first virtual key given for a scancode is the one reported back for
// it.
struct Table {
  std::array<std::vector<SDL_Scancode>, 256> byVk;
  std::array<int, SDL_NUM_SCANCODES> bySc{};

  // Indexes both arrays unchecked, so v must be 0 to 255 and sc below SDL_NUM_SCANCODES.
  void Add(int v, SDL_Scancode sc) {
    byVk[v].push_back(sc);
    // Zero marks a scancode with no key yet; a later key for the same scancode is added to byVk
    // only.
    if (!bySc[sc]) bySc[sc] = v;
  }

  Table() {
    for (int i = 0; i < 26; ++i) Add('A' + i, static_cast<SDL_Scancode>(SDL_SCANCODE_A + i));
    // SDL numbers 0 after 9, not before 1, so zero cannot join the loop; the keypad digits below
    // are split likewise.
    Add('0', SDL_SCANCODE_0);
    for (int i = 1; i <= 9; ++i) Add('0' + i, static_cast<SDL_Scancode>(SDL_SCANCODE_1 + i - 1));
    for (int i = 0; i < 12; ++i) Add(vk::F1 + i, static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i));
    Add(vk::Numpad0, SDL_SCANCODE_KP_0);
    for (int i = 1; i <= 9; ++i) Add(vk::Numpad0 + i, static_cast<SDL_Scancode>(SDL_SCANCODE_KP_1 + i - 1));
    Add(vk::Back, SDL_SCANCODE_BACKSPACE);
    Add(vk::Tab, SDL_SCANCODE_TAB);
    Add(vk::Return, SDL_SCANCODE_RETURN);
    Add(vk::Return, SDL_SCANCODE_KP_ENTER);
    // The general modifiers must come before the sided ones: the left shift scancode then reports
    // Shift, while LShift still finds it through byVk.
    Add(vk::Shift, SDL_SCANCODE_LSHIFT);
    Add(vk::Shift, SDL_SCANCODE_RSHIFT);
    Add(vk::Control, SDL_SCANCODE_LCTRL);
    Add(vk::Control, SDL_SCANCODE_RCTRL);
    Add(vk::Menu, SDL_SCANCODE_LALT);
    Add(vk::Menu, SDL_SCANCODE_RALT);
    Add(vk::LShift, SDL_SCANCODE_LSHIFT);
    Add(vk::RShift, SDL_SCANCODE_RSHIFT);
    Add(vk::LControl, SDL_SCANCODE_LCTRL);
    Add(vk::RControl, SDL_SCANCODE_RCTRL);
    Add(vk::LMenu, SDL_SCANCODE_LALT);
    Add(vk::RMenu, SDL_SCANCODE_RALT);
    Add(vk::Pause, SDL_SCANCODE_PAUSE);
    Add(vk::Capital, SDL_SCANCODE_CAPSLOCK);
    Add(vk::Escape, SDL_SCANCODE_ESCAPE);
    Add(vk::Space, SDL_SCANCODE_SPACE);
    Add(vk::Prior, SDL_SCANCODE_PAGEUP);
    Add(vk::Next, SDL_SCANCODE_PAGEDOWN);
    Add(vk::End, SDL_SCANCODE_END);
    Add(vk::Home, SDL_SCANCODE_HOME);
    Add(vk::Left, SDL_SCANCODE_LEFT);
    Add(vk::Up, SDL_SCANCODE_UP);
    Add(vk::Right, SDL_SCANCODE_RIGHT);
    Add(vk::Down, SDL_SCANCODE_DOWN);
    Add(vk::Insert, SDL_SCANCODE_INSERT);
    Add(vk::Delete, SDL_SCANCODE_DELETE);
    Add(vk::Multiply, SDL_SCANCODE_KP_MULTIPLY);
    Add(vk::Add, SDL_SCANCODE_KP_PLUS);
    Add(vk::Subtract, SDL_SCANCODE_KP_MINUS);
    Add(vk::Decimal, SDL_SCANCODE_KP_PERIOD);
    Add(vk::Divide, SDL_SCANCODE_KP_DIVIDE);
    // The OEM keys of a US layout.
    Add(186, SDL_SCANCODE_SEMICOLON);
    Add(187, SDL_SCANCODE_EQUALS);
    Add(188, SDL_SCANCODE_COMMA);
    Add(189, SDL_SCANCODE_MINUS);
    Add(190, SDL_SCANCODE_PERIOD);
    Add(191, SDL_SCANCODE_SLASH);
    Add(192, SDL_SCANCODE_GRAVE);
    Add(219, SDL_SCANCODE_LEFTBRACKET);
    Add(220, SDL_SCANCODE_BACKSLASH);
    Add(221, SDL_SCANCODE_RIGHTBRACKET);
    Add(222, SDL_SCANCODE_APOSTROPHE);
  }
};

// The table lives until the program ends, so references into its vectors stay valid for callers.
const Table& T() {
  static const Table t;
  return t;
}

}  // namespace

const std::vector<SDL_Scancode>& ScancodesForVirtualKey(int vk) {
  static const std::vector<SDL_Scancode> none;
  if (vk < 0 || vk > 255) return none;
  return T().byVk[vk];
}

int VirtualKeyForScancode(SDL_Scancode sc) {
  if (sc < 0 || sc >= SDL_NUM_SCANCODES) return 0;
  return T().bySc[sc];
}

}  // namespace lv
