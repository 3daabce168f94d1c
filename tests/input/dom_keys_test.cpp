// SPDX-License-Identifier: MIT
// The browser's physical key codes against the desktop's virtual keys.
#include "input/dom_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/vk.h"

namespace lv {
namespace {

TEST(DomKeys, PhysicalCodesGiveTheDesktopsVirtualKeys) {
  struct Case {
    const char* code;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {"KeyA", {'A'}},           {"KeyZ", {'Z'}},         {"Digit0", {'0'}},
      {"Space", {vk::Space}},    {"ArrowLeft", {vk::Left}}, {"ArrowDown", {vk::Down}},
      {"F11", {vk::F1 + 10}},    {"Numpad5", {vk::Numpad0 + 5}}, {"NumpadEnter", {vk::Return}},
      {"ShiftLeft", {vk::Shift, vk::LShift}}, {"AltRight", {vk::Menu, vk::RMenu}}, {"Semicolon", {186}},
      {"NoSuchKey", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(VirtualKeysForDomCode(c.code), c.keys) << c.code;
  // The page's table holds one line per code, the same keys.
  std::string table = DomKeyTable();
  EXPECT_NE(table.find("\nSpace 32\n"), std::string::npos);
  EXPECT_NE(table.find("\nShiftLeft 16 160\n"), std::string::npos);
}

}  // namespace
}  // namespace lv
