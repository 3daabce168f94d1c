// SPDX-License-Identifier: MIT
#include "input/key_rules.h"

#include "input/vk.h"

namespace lv {

// Decides which virtual-key codes the player may give to the game's keys, and supplies the words
// for labels and refusals. RefuseKey judges one code against a whole set, RefuseKeySet runs it
// over each slot in turn, and both return the text to show, or nothing when all is well. Names
// come from the KeyNamer passed in, and KeyTableName has the signature to serve as one. The labels
// are indexed by slot, so their order must stay that of GameKeySlot.
const char* const kGameKeyLabels[kGameKeys] = {
    "Jump, choose", "Spare (unused)", "Left", "Right", "Down", "Up", "Pause", "Save the stage"};

// The reserved keys and the range are checked first, so name is only called with a code from 1 to
// 255. The loop passes over forKey's own slot, which lets a key keep the code it already has.
std::optional<std::string> RefuseKey(int vk, int forKey, const GameKeySet& keys, KeyNamer name) {
  if (vk == vk::F1 + 10) return "F11 is kept for fullscreen";
  if (vk == vk::F1 + 11) return "F12 is kept for screenshots";
  if (vk == vk::Escape) return "Escape is kept for leaving this window";
  if (vk <= 0 || vk > 255) return "that key has no Windows key code, so the game cannot ask for it";
  for (int i = 0; i < kGameKeys; ++i)
    if (i != forKey && keys[static_cast<size_t>(i)] == vk)
      return name(vk) + " is already the key for \"" + kGameKeyLabels[i] + "\"";
  return std::nullopt;
}

// Stops at the lowest slot with a fault. If Left and Right both hold 37, slot 2 is tested first,
// meets the same code in slot 3, and the text starts with "Left: ".
std::optional<std::string> RefuseKeySet(const GameKeySet& keys, KeyNamer name) {
  for (int i = 0; i < kGameKeys; ++i)
    if (std::optional<std::string> why = RefuseKey(keys[static_cast<size_t>(i)], i, keys, name))
      return std::string(kGameKeyLabels[i]) + ": " + *why;
  return std::nullopt;
}

namespace {

// Appends rather than uses operator+: GCC 12 sees a false overlap in
// `"F" + std::to_string(...)` at -O2.
std::string Numbered(const char* prefix, int n) {
  std::string s(prefix);
  s.append(std::to_string(n));
  return s;
}

}  // namespace

std::string KeyTableName(int vk) {
  if (vk >= 'A' && vk <= 'Z') return std::string(1, static_cast<char>(vk));
  if (vk >= '0' && vk <= '9') return std::string(1, static_cast<char>(vk));
  // F1 is 112, so code 116 gives 116 - 112 + 1 = 5, "F5".
  if (vk >= vk::F1 && vk < vk::F1 + 12) return Numbered("F", vk - vk::F1 + 1);
  if (vk >= vk::Numpad0 && vk <= vk::Numpad0 + 9) return Numbered("Keypad ", vk - vk::Numpad0);
  switch (vk) {
    case vk::Back: return "Backspace";
    case vk::Tab: return "Tab";
    case vk::Return: return "Return";
    case vk::Shift: return "Shift";
    case vk::Control: return "Ctrl";
    case vk::Menu: return "Alt";
    case vk::LShift: return "Left Shift";
    case vk::RShift: return "Right Shift";
    case vk::LControl: return "Left Ctrl";
    case vk::RControl: return "Right Ctrl";
    case vk::LMenu: return "Left Alt";
    case vk::RMenu: return "Right Alt";
    case vk::Pause: return "Pause";
    case vk::Capital: return "CapsLock";
    case vk::Escape: return "Escape";
    case vk::Space: return "Space";
    case vk::Prior: return "PageUp";
    case vk::Next: return "PageDown";
    case vk::End: return "End";
    case vk::Home: return "Home";
    case vk::Left: return "Left";
    case vk::Up: return "Up";
    case vk::Right: return "Right";
    case vk::Down: return "Down";
    case vk::Insert: return "Insert";
    case vk::Delete: return "Delete";
    case vk::Multiply: return "Keypad *";
    case vk::Add: return "Keypad +";
    case vk::Subtract: return "Keypad -";
    case vk::Decimal: return "Keypad .";
    case vk::Divide: return "Keypad /";
    // The punctuation codes from here on have no constants in vk.h, so they stand as numbers.
    case 186: return ";";
    case 187: return "=";
    case 188: return ",";
    case 189: return "-";
    case 190: return ".";
    case 191: return "/";
    case 192: return "`";
    case 219: return "[";
    case 220: return "\\";
    case 221: return "]";
    case 222: return "'";
    default: return Numbered("code ", vk);
  }
}

}  // namespace lv
