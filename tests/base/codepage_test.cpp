// SPDX-License-Identifier: MIT
#include "base/codepage.h"

#include <gtest/gtest.h>

#include "base/failure.h"

using namespace lv;

TEST(CodePage, Cp932RoundTripsJapaneseAndBackslash) {
  const std::string game = "\x83\x51\x81\x5B\x83\x80";  // ゲーム
  EXPECT_EQ(DecodeToUtf8(game), "ゲーム");
  EXPECT_EQ(EncodeFromUtf8("ゲーム"), game);
  EXPECT_EQ(DecodeToUtf8("\x95\x5C"), "表");         // trail byte 0x5C is not a path separator
  EXPECT_EQ(DecodeToUtf8("a\\b"), "a\\b");           // 0x5C alone stays a backslash
  EXPECT_EQ(DecodeToUtf8("\xB1"), "ｱ");              // half-width katakana
  EXPECT_EQ(Utf8Length("ゲームA"), 4u);
}

TEST(CodePage, InvalidBytesFailWithTheirOffset) {
  try {
    DecodeToUtf8("ab\x81\x20");
    FAIL() << "no failure";
  } catch (const Failure& e) {
    EXPECT_NE(std::string(e.what()).find("byte 2"), std::string::npos) << e.what();
  }
  EXPECT_THROW(DecodeToUtf8("ab\x83"), Failure);  // a lead byte cut off at the end
  EXPECT_THROW(DecodeToUtf8("x", "NO-SUCH-CODEPAGE"), Failure);
  EXPECT_EQ(DecodeToUtf8("\xe9t\xe9", "CP1252"), "été");
}

TEST(CodePage, KnownNamesAreTheOnesThatConvert) {
  EXPECT_TRUE(lv::IsKnownCodepage("CP932"));
  EXPECT_TRUE(lv::IsKnownCodepage("WINDOWS-31J"));
  EXPECT_FALSE(lv::IsKnownCodepage("BOGUS"));
  EXPECT_FALSE(lv::IsKnownCodepage(""));
}

TEST(Utf8, DecodesAndReplacesMalformedBytes) {
  const std::pair<std::string, std::u32string> cases[] = {
      {"Ab", U"Ab"},
      {"\xC3\xA9", U"\u00E9"},
      {"\xE3\x82\xB2\xE3\x83\xBC", U"\u30B2\u30FC"},
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
      {"\x80z", U"\uFFFDz"},                      // stray continuation byte
      {"\xE3\x82", U"\uFFFD\uFFFD"},              // cut off at the end
      {"\xC0\xAF", U"\uFFFD\uFFFD"},              // overlong
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},    // surrogate
      {"\xE3(x", U"\uFFFD(x"},
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\xF4\x8F\xBF\xBF", U"\U0010FFFF"},               // the last code point
      {"\xF0\x9F\x98", U"\uFFFD\uFFFD\uFFFD"},            // four bytes cut off
      {"\xF8\x88\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},  // no such lead byte
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(lv::DecodeUtf8(in), want) << in;
}
