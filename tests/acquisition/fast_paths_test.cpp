// SPDX-License-Identifier: GPL-3.0-or-later
// The quick paths of loading and exporting give exactly what the plain ones give.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "acquisition/data_acquisition_item.h"
#include "acquisition/sample_store.h"

namespace kv {
namespace {

// Correctly rounded fixed notation, without "-0".
std::string Reference(double v, int decimals, char dp) {
  char buf[64];
  char* e = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals).ptr;
  std::string s(buf, e);
  for (char& c : s)
    if (c == '.') c = dp;
  if (s[0] == '-' && s.find_first_not_of(std::string("0") + dp, 1) == std::string::npos) s.erase(0, 1);
  return s;
}

TEST(FixedPrec7, SinglesMatchCorrectlyRoundedFixedNotation) {
  std::vector<float> values = {0.f, -0.f, 0.125f, -0.125f, 0.375f, 2.5f, -2.5f, 0.005f, -0.004f, 1e-9f, 9999.995f,
                               123456.7f, 9999999.f, 0.1f, 0.7f, 1.f / 3, -1.f / 3, 65535.f, -32768.f};
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> any(-1e6f, 1e6f), small(-2.f, 2.f);
  for (int i = 0; i < 20000; ++i) values.push_back(i % 2 ? any(rng) : small(rng));
  // Exact halves at every number of decimals: the ties go to the even digit.
  for (int k = 1; k < 200; ++k) values.push_back(float(k) / 8);
  for (float f : values) {
    // Counts of decimals out of range are taken as the nearest one in range.
    ASSERT_EQ(FixedPrec7Text(f, -3, ','), FixedPrec7Text(f, 0, ',')) << f;
    ASSERT_EQ(FixedPrec7Text(f, 40, ','), FixedPrec7Text(f, 18, ',')) << f;
    for (int d = 0; d <= 7; ++d) {
      const double v = f;
      const double a = std::fabs(v);
      const int intDigits = a < 1 ? 0 : int(std::floor(std::log10(a))) + 1;
      if (a != 0 && intDigits + d > 7) continue;  // the 7-digit rounding takes those
      std::string got;
      AppendFixedPrec7(got, v, d, ',');
      ASSERT_EQ(got, Reference(v, d, ',')) << "value " << v << " decimals " << d;
    }
  }
}

// Loaded in pieces, with and without room made beforehand: a block of reserved chunks
// that the file outgrows hands over to chunks allocated one at a time.
TEST(DeviceSamples, AppendRecordsEqualsRowByRowAcrossChunks) {
  constexpr int kCurves = 3;
  constexpr size_t kChunk = TChunkedColumn<float>::kChunkSize;
  struct Case {
    size_t Rows, Reserve;
  };
  for (const Case k : {Case{kChunk + 777, 0}, Case{9 * kChunk + 777, 8 * kChunk + 5}}) {
    const size_t rows = k.Rows;
    std::vector<char> bytes;
    TDeviceSamples byRow;
    for (int c = 0; c < kCurves; ++c) byRow.AddCurve();
    for (size_t r = 0; r < rows; ++r) {
      const double t = 45000 + double(r) / 86400;
      float v[kCurves] = {float(r % 1000) - 500, r == 10 ? NAN : float(r) * 0.5f, r == 20 ? INFINITY : -float(r)};
      if (r == 30) v[0] = -INFINITY;
      byRow.AppendRow(t, v);
      const size_t at = bytes.size();
      bytes.resize(at + 8 + 4 * kCurves);
      std::memcpy(bytes.data() + at, &t, 8);
      std::memcpy(bytes.data() + at + 8, v, sizeof v);
    }
    TDeviceSamples bulk;
    for (int c = 0; c < kCurves; ++c) bulk.AddCurve();
    if (k.Reserve) bulk.Reserve(k.Reserve);
    // Two calls that split mid-block.
    const size_t rec = 8 + 4 * kCurves, half = 1000;
    bulk.AppendRecords(bytes.data(), half);
    bulk.AppendRecords(bytes.data() + half * rec, rows - half);
    ASSERT_EQ(bulk.Count(), rows);
    for (size_t r = 0; r < rows; r += 97) {
      ASSERT_EQ(bulk.Time(r), byRow.Time(r));
      for (int c = 0; c < kCurves; ++c) {
        const float a = bulk.Value(c, r), b = byRow.Value(c, r);
        ASSERT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << r << "/" << c;
      }
    }
    EXPECT_EQ(bulk.LastTime(), byRow.LastTime());
    for (int c = 0; c < kCurves; ++c) {
      EXPECT_EQ(bulk.LastValue(c), byRow.LastValue(c));
      EXPECT_EQ(bulk.MinMax(c).Min, byRow.MinMax(c).Min) << c;
      EXPECT_EQ(bulk.MinMax(c).Max, byRow.MinMax(c).Max) << c;
      EXPECT_TRUE(std::isfinite(bulk.MinMax(c).Min) && std::isfinite(bulk.MinMax(c).Max)) << c;
    }
    EXPECT_EQ(bulk.MemoryBytes(), byRow.MemoryBytes());
  }
}

}  // namespace
}  // namespace kv
