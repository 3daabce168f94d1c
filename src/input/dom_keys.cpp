// SPDX-License-Identifier: MIT
#include "input/dom_keys.h"

#include <string>
#include <utility>

#include "input/vk.h"

namespace lv {

namespace {

// Maps the browser's key codes to virtual-key codes through one table, built at the first call and
// then kept. VirtualKeysForDomCode looks up one code and DomKeyTable writes out the whole table,
// so both give the same mapping.
struct Entry {
  std::string code;
  std::vector<int> keys;
};

// Appends rather than uses operator+: GCC 12 sees a false overlap in
// `"Key" + std::string(...)` at -O2.
std::string Name(const char* prefix, const std::string& tail) {
  std::string s(prefix);
  s.append(tail);
  return s;
}

std::vector<Entry> MakeTable() {
  std::vector<Entry> t;
  auto add = [&t](std::string code, std::vector<int> keys) { t.push_back({std::move(code), std::move(keys)}); };
  // Letters and digits have their ASCII values as virtual-key codes: 'A' gives "KeyA" with 65.
  for (int c = 'A'; c <= 'Z'; ++c) add(Name("Key", std::string(1, static_cast<char>(c))), {c});
  for (int c = '0'; c <= '9'; ++c) add(Name("Digit", std::string(1, static_cast<char>(c))), {c});
  // Names count from 1 and codes from vk::F1, which relies on the codes being consecutive: i = 4
  // gives "F5" and vk::F1 + 4.
  for (int i = 0; i < 12; ++i) add(Name("F", std::to_string(i + 1)), {vk::F1 + i});
  for (int i = 0; i <= 9; ++i) add(Name("Numpad", std::to_string(i)), {vk::Numpad0 + i});
  add("Backspace", {vk::Back});
  add("Tab", {vk::Tab});
  add("Enter", {vk::Return});
  add("NumpadEnter", {vk::Return});
  // Both the common code and the sided one, so a query for either finds the key.
  add("ShiftLeft", {vk::Shift, vk::LShift});
  add("ShiftRight", {vk::Shift, vk::RShift});
  add("ControlLeft", {vk::Control, vk::LControl});
  add("ControlRight", {vk::Control, vk::RControl});
  add("AltLeft", {vk::Menu, vk::LMenu});
  add("AltRight", {vk::Menu, vk::RMenu});
  add("Pause", {vk::Pause});
  add("CapsLock", {vk::Capital});
  add("Escape", {vk::Escape});
  add("Space", {vk::Space});
  add("PageUp", {vk::Prior});
  add("PageDown", {vk::Next});
  add("End", {vk::End});
  add("Home", {vk::Home});
  add("ArrowLeft", {vk::Left});
  add("ArrowUp", {vk::Up});
  add("ArrowRight", {vk::Right});
  add("ArrowDown", {vk::Down});
  add("Insert", {vk::Insert});
  add("Delete", {vk::Delete});
  add("NumpadMultiply", {vk::Multiply});
  add("NumpadAdd", {vk::Add});
  add("NumpadSubtract", {vk::Subtract});
  add("NumpadDecimal", {vk::Decimal});
  add("NumpadDivide", {vk::Divide});
  // The OEM keys of a US layout.
  add("Semicolon", {186});
  add("Equal", {187});
  add("Comma", {188});
  add("Minus", {189});
  add("Period", {190});
  add("Slash", {191});
  add("Backquote", {192});
  add("BracketLeft", {219});
  add("Backslash", {220});
  add("BracketRight", {221});
  add("Quote", {222});
  return t;
}

const std::vector<Entry>& Table() {
  static const std::vector<Entry> t = MakeTable();
  return t;
}

}  // namespace

std::vector<int> VirtualKeysForDomCode(std::string_view code) {
  // The whole code must match, case included; an unknown one gives an empty list, so there is
  // nothing to press.
  for (const Entry& e : Table())
    if (e.code == code) return e.keys;
  return {};
}

std::string DomKeyTable() {
  std::string out;
  for (const Entry& e : Table()) {
    out += e.code;
    // Each code brings its own leading space, giving lines such as "Semicolon 186".
    for (int k : e.keys) out += ' ' + std::to_string(k);
    out += '\n';
  }
  return out;
}

}  // namespace lv
