// SPDX-License-Identifier: MIT
#include "base/number.h"

#include <gtest/gtest.h>

using namespace lv;

// Fixes how numbers are read from text: blanks and tabs are skipped even between digits, so "1 2"
// is 12, and reading stops at the first character that does not fit, so "1e5" is 1. Text without a
// digit gives no value from ReadNumber and 0 from Val.
TEST(Number, ReadsAsTheGameFilesDo) {
  struct Case {
    const char* text;
    bool has;
    double value;
  } cases[] = {
      {"12", true, 12},     {" 6", true, 6},       {"6 ", true, 6},     {"1 2", true, 12},
      {"-1", true, -1},     {"- 1", true, -1},     {"+3", true, 3},     {"2.5", true, 2.5},
      {".5", true, 0.5},    {"5.", true, 5},       {"-.5", true, -0.5}, {"12ab", true, 12},
      {"1e5", true, 1},     {"&H10", false, 0},    {"", false, 0},      {"  ", false, 0},
      {"ab", false, 0},     {"-", false, 0},       {".", false, 0},     {"3.4.5", true, 3.4},
      {"\t7\t", true, 7},   {"1,2", true, 1},      {"0 6", true, 6},    {"--1", false, 0},
  };
  for (const auto& c : cases) {
    auto v = ReadNumber(c.text);
    EXPECT_EQ(v.has_value(), c.has) << '"' << c.text << '"';
    if (v && c.has) {
      EXPECT_DOUBLE_EQ(*v, c.value) << c.text;
    }
    EXPECT_DOUBLE_EQ(Val(c.text), c.has ? c.value : 0) << '"' << c.text << '"';
  }
}

TEST(Number, ConsumedStopsAtTheFirstCharacterThatCannotContinue) {
  size_t used = 0;
  ASSERT_TRUE(ReadNumber(" 12 x", &used));
  // The leading blank and two digits are counted, but not the blank after them, though
  // ReadWholeNumber accepts one there.
  EXPECT_EQ(used, 3u);
  EXPECT_TRUE(ReadWholeNumber(" 12 "));
  EXPECT_FALSE(ReadWholeNumber("12x"));
  EXPECT_FALSE(ReadWholeNumber(""));
}
