// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "units/float_format.h"

namespace kv {
namespace {

TEST(FormatSignificant, RoundsToSignificantDigitsWithinMaxDecimals) {
  struct Case {
    double v;
    int s, m;
    const char* text;
  } cases[] = {
      {1234.567, 4, 3, "1235"},
      {12.3456, 4, 3, "12.35"},
      {0.0123456, 4, 3, "0.012"},
      {0.0123456, 4, -1, "0.01235"},
      {-12.3456, 4, 3, "-12.35"},
      {0.0, 4, 3, "0"},  // plain zero, whatever the maximum
      {0.0, 4, -1, "0"},
      {1e-13, 4, 2, "0"},
      {999.96, 4, 3, "1000.0"},  // the integer digits are counted before rounding
      {26.85, 0, 1, "26.9"},     // s <= 0: exactly m decimals, unrounded
      {2.5, 0, 0, "3"},
      {80.33, 4, 1, "80.3"},
      {1000, 4, 3, "1000"},  // an exact power of ten has 4 integer digits
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatSignificant(c.v, c.s, c.m, "."), c.text) << c.v << " s=" << c.s << " m=" << c.m;
}

TEST(FormatSignificant, UsesTheGivenDecimalSeparator) { EXPECT_EQ(FormatSignificant(12.3456, 4, 3, ","), "12,35"); }

TEST(FloatToStrF, NotationsWithPrecision) {
  struct Case {
    double v;
    TFloatFormat f;
    int precision, digits;
    const char* text;
  } cases[] = {
      {26.85, TFloatFormat::ffGeneral, 12, 2, "26.85"},
      {0.1, TFloatFormat::ffFixed, 12, 18, "0.100000000000000000"},  // no binary noise past 12 digits
      {-0.04, TFloatFormat::ffFixed, 12, 1, "0.0"},                   // no "-0.0"
      {1e15, TFloatFormat::ffFixed, 12, 2, "1E15"},                   // too many integer digits
      {1234.5, TFloatFormat::ffExponent, 4, 2, "1.235E+03"},
      {-0.00012, TFloatFormat::ffExponent, 3, 0, "-1.20E-4"},
      {0.000001, TFloatFormat::ffGeneral, 12, 0, "1E-6"},
      {0.00001, TFloatFormat::ffGeneral, 12, 0, "0.00001"},
      {1.0 / 3, TFloatFormat::ffGeneral, 12, 0, "0.333333333333"},
      {123456789012345.0, TFloatFormat::ffGeneral, 12, 0, "1.23456789012E14"},
      {9.9996, TFloatFormat::ffFixed, 12, 3, "10.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStrF(c.v, c.f, c.precision, c.digits), c.text) << c.v;
}

}  // namespace
}  // namespace kv
