// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "acquisition/plot_axis.h"
#include "acq_test_util.h"

namespace kv {
namespace {

struct TScaleCase {
  double DataMin, DataMax;
  double Min, Max, Increment;
  int MinorTicks, Decimals;
};

TEST(NiceScale, RoundsOutwardOntoReadableSteps) {
  const TScaleCase cases[] = {
      {0, 37, -5, 40, 5, 4, 0},
      {95, 100, 94, 101, 1, 1, 0},
      {-37, 0, -40, 5, 5, 4, 0},
      {0.2, 0.9, 0.1, 1.0, 0.1, 3, 2},
      {1000000, 1000001, 999999.9, 1000001.1, 0.1, 1, 1},  // a narrow band far from zero
  };
  for (const TScaleCase& c : cases) {
    const TNiceScale s = NiceScale(c.DataMin, c.DataMax);
    SCOPED_TRACE(testing::Message() << c.DataMin << ".." << c.DataMax);
    EXPECT_NEAR(s.Min, c.Min, 1e-9);
    EXPECT_NEAR(s.Max, c.Max, 1e-9);
    EXPECT_NEAR(s.Increment, c.Increment, 1e-12);
    EXPECT_EQ(s.MinorTicks, c.MinorTicks);
    EXPECT_EQ(s.Decimals, c.Decimals);
    EXPECT_LT(s.Min, c.DataMin);
    EXPECT_GT(s.Max, c.DataMax);
    // Increments must equal the span divided by the step, so for 0..37 that is (40 - -5) / 5 = 9.
    EXPECT_NEAR((s.Max - s.Min) / s.Increment, s.Increments, 1e-6);
  }
}

// Equal ends, NaN, infinity and reversed ends only have to give finite, ordered ends and a
// positive step.
TEST(NiceScale, DegenerateInputStaysUsable) {
  for (auto [lo, hi] : {std::pair{5.0, 5.0}, {0.0, 0.0}, {NAN, 1.0}, {1.0, INFINITY}, {9.0, 3.0}}) {
    const TNiceScale s = NiceScale(lo, hi);
    SCOPED_TRACE(testing::Message() << lo << ".." << hi);
    EXPECT_TRUE(std::isfinite(s.Min) && std::isfinite(s.Max));
    EXPECT_LT(s.Min, s.Max);
    EXPECT_GT(s.Increment, 0);
  }
}

// Each span in seconds maps to a step and a count of minor ticks. 2:10 still uses 15 s, while 2:40
// moves up to 20 s.
TEST(TimeAxis, IncrementBySpan) {
  struct {
    double Span;
    double Increment;
    int Minor;
  } cases[] = {
      {60, 15, 2},           {2 * 60 + 10, 15, 2},     {2 * 60 + 40, 20, 1},    {3 * 60, 30, 1},
      {10 * 60, 60, 1},      {20 * 60, 120, 1},        {45 * 60, 300, 4},       {3600 + 20 * 60, 600, 1},
      {3600 + 50 * 60, 900, 2}, {2 * 3600, 900, 2},    {2 * 3600 + 40 * 60, 1200, 1}, {5 * 3600, 1800, 1},
      {12 * 3600, 3600, 1},  {86400 + 3 * 3600, 7200, 3}, {86400 + 8 * 3600, 14400, 3}, {2 * 86400, 14400, 3},
      {2 * 86400 + 6 * 3600, 21600, 2}, {2 * 86400 + 20 * 3600, 28800, 3},
  };
  for (const auto& c : cases) {
    double inc;
    int minor;
    TimeAxisIncrement(c.Span, inc, minor);
    EXPECT_EQ(inc, c.Increment) << c.Span;
    EXPECT_EQ(minor, c.Minor) << c.Span;
  }
  double inc;
  int minor;
  // Below a minute the step comes back as 0.
  TimeAxisIncrement(30, inc, minor);
  EXPECT_EQ(inc, 0) << "under a minute the nice scale decides";
  // Ten days give whole-day steps of 86400 s.
  TimeAxisIncrement(10 * 86400, inc, minor);
  EXPECT_EQ(inc, 86400) << "whole days from the nice scale of the day count";
}

// One sample per second in a one-minute window: the axis shows all data until they
// outgrow the window, then slides along with the newest sample.
TEST(TimeAxis, OneMinuteWindowSlidesOnceTheDataOutgrowIt) {
  const double t0 = DaysToAxisSeconds(test::Days(2026, 5, 4, 12, 0, 0));
  TTimeAxisState st;
  TTimeAxisRange r;
  // For the first 60 samples the data still fit the 60 s window, so window mode stays off and the
  // axis covers every sample.
  for (int s = 1; s <= 60; ++s) {
    r = UpdateTimeAxis(t0, t0 + s, 60, st);
    ASSERT_FALSE(st.WindowMode) << s;
    ASSERT_LE(r.Min, t0) << s;
    ASSERT_GE(r.Max, t0 + s) << s;
  }
  // The minimum ends 1 ms below the first sample and the maximum on the minute, with 15 s steps.
  EXPECT_NEAR(r.Min, t0 - 0.001, 1e-6);
  EXPECT_NEAR(r.Max, t0 + 60, 1e-6);
  EXPECT_EQ(r.Increment, 15);

  // At 61 s the data outgrow the window. The start t0+1 rounds down to t0, and the end t0+61
  // rounds up to t0+75.
  r = UpdateTimeAxis(t0, t0 + 61, 60, st);
  EXPECT_TRUE(st.WindowMode);
  EXPECT_NEAR(r.Min, t0 - 0.001, 1e-6);  // 12:00:01 rounded down to the 15 s step
  EXPECT_NEAR(r.Max, t0 + 75, 1e-6);
  // While sliding, the start never passes the newest sample minus 60 s.
  for (int s = 62; s <= 200; ++s) {
    r = UpdateTimeAxis(t0, t0 + s, 60, st);
    ASSERT_GE(t0 + s - 60, r.Min) << s;
    ASSERT_LE(r.Max - r.Min, 75.001 + 1e-6) << "one minute plus the rounding to 15 s";
  }
  // For the last sample at 200 s, the start 200-60=140 rounds down to 135 and the end 200 rounds
  // up to 210.
  EXPECT_NEAR(r.Min, t0 + 135 - 0.001, 1e-6);
  EXPECT_NEAR(r.Max, t0 + 210, 1e-6);
}

TEST(TimeAxis, LabelsKeepLocalWallClockAcrossDaylightSavingChange) {
  // The last Sunday of March: local days carry no zone, so 03:30 after the change stays 03:30.
  const double secs = DaysToAxisSeconds(test::Days(2026, 3, 29, 3, 30, 0));
  EXPECT_EQ(AxisSecondsText(secs, TimeAxisLabelPattern(tafHourMinSec)), "03:30:00");
  // Only the first 8 characters are checked: two-digit day/month/year.
  EXPECT_EQ(AxisSecondsText(secs, TimeAxisLabelPattern(tafYearMonthDayHour)).left(8), "29/03/26");
}

TEST(TimeAxis, WindowsFormatsAndNamesRoundTrip) {
  EXPECT_EQ(TimeAxisWindowSeconds(taw1min), 60);
  EXPECT_EQ(TimeAxisWindowSeconds(taw30days), 30 * 86400);
  EXPECT_EQ(AutoTimeAxisFormat(taw10min), tafHourMinSec);
  EXPECT_EQ(AutoTimeAxisFormat(taw15min), tafHourMin);
  EXPECT_EQ(AutoTimeAxisFormat(taw6hour), tafHourMin);
  EXPECT_EQ(AutoTimeAxisFormat(taw12hour), tafMonthDayHourMin);
  // Every window and every format index survives a trip to its name and back.
  for (int i = 0; i < kTimeAxisWindowCount; ++i)
    EXPECT_EQ(TimeAxisWindowFromName(TimeAxisWindowName(TTimeAxisWindow(i)), taw1hour), i);
  for (int i = 0; i < kTimeAxisFormatCount; ++i)
    EXPECT_EQ(TimeAxisFormatFromName(TimeAxisFormatName(TTimeAxisFormat(i)), tafSec), i);
  EXPECT_EQ(YAxisKindFromName("YAKINDIVIDUALONE", yakCommon), yakIndividualOne);
  // An unknown name yields the fallback passed as the second argument.
  EXPECT_EQ(TimeAxisWindowFromName("nonsense", taw1hour), taw1hour);
}

}  // namespace
}  // namespace kv
