// SPDX-License-Identifier: MIT
#include "base/checked.h"

#include <gtest/gtest.h>

using namespace lv;

// Pins the checked integer helpers at the edges of their ranges, mostly by pairing the last result
// that fits with the first one past it, which must throw Failure instead of wrapping. Conversions
// from double round first and test the range afterwards, so the rounded number decides.
TEST(Checked, SixteenBitArithmeticFailsExactlyAtOverflow) {
  EXPECT_EQ(Add16(32766, 1), 32767);
  EXPECT_THROW(Add16(32767, 1), Failure);
  EXPECT_EQ(Sub16(-32767, 1), -32768);
  EXPECT_THROW(Sub16(-32768, 1), Failure);
  EXPECT_EQ(Mul16(1023, 32), 32736);
  EXPECT_THROW(Mul16(1024, 32), Failure);
  EXPECT_THROW(Neg16(-32768), Failure);
  EXPECT_EQ(Neg16(32767), -32767);
}

TEST(Checked, ThirtyTwoBitAndByteNarrowing) {
  EXPECT_EQ(Add32(INT32_MAX - 1, 1), INT32_MAX);
  EXPECT_THROW(Add32(INT32_MAX, 1), Failure);
  EXPECT_THROW(Narrow8(256), Failure);
  EXPECT_THROW(Narrow8(-1), Failure);
  EXPECT_EQ(Narrow8(255), 255);
}

TEST(Checked, WholeNumberConversionRoundsHalvesToEven) {
  struct Case {
    double in;
    int16_t out;
  } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.4999, 2}, {2.5001, 3}, {32767.4, 32767}};
  for (auto c : cases) EXPECT_EQ(ToInt16(c.in), c.out) << c.in;
  EXPECT_THROW(ToInt16(32767.5), Failure);  // rounds to 32768
  EXPECT_THROW(ToInt16(-32768.6), Failure);
  EXPECT_THROW(ToByte(255.5), Failure);
  // 254.5 ties to the even 254 and fits, while 255.5 ties to 256, one more than a byte holds.
  EXPECT_EQ(ToByte(254.5), 254);
}

TEST(Checked, DivisionByZeroAndIndexFail) {
  EXPECT_EQ(IntDiv(-7, 2), -3);  // toward zero
  EXPECT_THROW(IntDiv(1, 0), Failure);
  EXPECT_THROW(CheckIndex(5, 5, "a"), Failure);
  EXPECT_THROW(CheckIndex(-1, 5, "a"), Failure);
  EXPECT_EQ(CheckIndex(4, 5, "a"), 4u);
}
