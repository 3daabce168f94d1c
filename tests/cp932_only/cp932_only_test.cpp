// SPDX-License-Identifier: MIT
// base/ linked as the browser build links it (the code-page unit without
// iconv), checked natively: CP932 converts, and no other name is known, so
// --codepage refuses it up front instead of failing every load.
#include <gtest/gtest.h>

#include "base/codepage.h"
#include "base/failure.h"

using namespace lv;

TEST(Cp932Only, ConvertsCp932UnderAllItsNames) {
  EXPECT_EQ(DecodeToUtf8("\x83\x51\x81\x5B\x83\x80"), "ゲーム");
  EXPECT_EQ(EncodeFromUtf8("ゲーム\u301C", "windows-31j"), "\x83\x51\x81\x5B\x83\x80\x81\x60");
  EXPECT_TRUE(IsKnownCodepage("cp932"));
  EXPECT_TRUE(IsKnownCodepage("MS932"));
}

TEST(Cp932Only, KnowsNoOtherCodePage) {
  for (const char* name : {"CP1252", "UTF-8", "SHIFT_JIS", "CP932//TRANSLIT", ""}) {
    EXPECT_FALSE(IsKnownCodepage(name)) << name;
    try {
      DecodeToUtf8("x", name);
      ADD_FAILURE() << name << " converted";
    } catch (const Failure& e) {
      EXPECT_EQ(std::string(e.what()), std::string("unknown code page: ") + name);
    }
    EXPECT_THROW(EncodeFromUtf8("x", name), Failure) << name;
  }
}
