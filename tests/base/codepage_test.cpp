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
