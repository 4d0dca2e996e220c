// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "base/number_text.h"

// FloatToStr gives the shortest text, using "E" for exponents. Widening 0.1f shows its binary
// error in 15 significant digits. FormatFixed drops the minus sign when the result rounds to zero.
TEST(NumberText, FloatToStrAndFixed) {
  EXPECT_EQ(kv::FloatToStr(0.5), "0.5");
  EXPECT_EQ(kv::FloatToStr(12), "12");
  EXPECT_EQ(kv::FloatToStr(1e-5), "1E-5");
  EXPECT_EQ(kv::FloatToStr(double(0.1f)), "0.100000001490116");
  EXPECT_EQ(kv::FormatFixed(2.345, 2), "2.35");
  EXPECT_EQ(kv::FormatFixed(-0.04, 1), "0.0");
  EXPECT_EQ(kv::FormatFixed(-1.25, 1), "-1.2");
}

TEST(NumberText, ParseRejectsJunkAndOverflow) {
  // Surrounding spaces and "0x" or "$" hex are accepted. "$FFFFFFFF" wraps to -1. Overflow,
  // trailing junk, empty text, a comma decimal, infinity and nan all fail.
  EXPECT_EQ(kv::ParseInt32(" 42 "), 42);
  EXPECT_EQ(kv::ParseInt32("0x10"), 16);
  EXPECT_EQ(kv::ParseInt32("$FFFFFFFF"), -1);
  EXPECT_FALSE(kv::ParseInt32("99999999999"));
  EXPECT_FALSE(kv::ParseInt32("12a"));
  EXPECT_FALSE(kv::ParseInt32(""));
  EXPECT_FALSE(kv::ParseInt64("-"));
  EXPECT_EQ(kv::ParseDouble("+1.5e3"), 1500.0);
  EXPECT_FALSE(kv::ParseDouble("1e999"));
  EXPECT_FALSE(kv::ParseDouble("nan"));
  EXPECT_FALSE(kv::ParseDouble("1,5"));
}
