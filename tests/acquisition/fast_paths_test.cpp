// SPDX-License-Identifier: GPL-3.0-or-later
// The quick paths of loading and exporting give exactly what the plain ones give.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "acquisition/data_acquisition_item.h"
#include "acquisition/sample_file.h"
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

void ExpectSameRows(const TDeviceSamples& got, const TDeviceSamples& want, size_t from, int curves) {
  ASSERT_EQ(got.Count(), from + want.Count());
  for (size_t r = 0; r < want.Count(); r += 97) {
    ASSERT_EQ(got.Time(from + r), want.Time(r));
    for (int c = 0; c < curves; ++c) {
      const float a = got.Value(c, from + r), b = want.Value(c, r);
      ASSERT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << r << "/" << c;
    }
  }
  EXPECT_EQ(got.LastTime(), want.LastTime());
  for (int c = 0; c < curves; ++c) EXPECT_EQ(got.LastValue(c), want.LastValue(c));
}

// Every way of loading gives what row-by-row appending gives: in pieces, with and
// without room made beforehand (a block of reserved chunks that the rows outgrow hands
// over to chunks allocated one at a time), and a file split among threads, also behind
// rows already there and with a torn record at its end.
TEST(DeviceSamples, EveryLoadEqualsRowByRowAcrossChunks) {
  constexpr int kCurves = 3;
  constexpr size_t kChunk = TChunkedColumn<float>::kChunkSize;
  constexpr size_t rec = 8 + 4 * kCurves;
  struct Case {
    size_t Rows, Reserve;
  };
  for (const Case k : {Case{kChunk + 777, 0}, Case{9 * kChunk + 777, 8 * kChunk + 5}}) {
    SCOPED_TRACE(k.Rows);
    const size_t rows = k.Rows;
    std::vector<char> bytes;
    TDeviceSamples byRow;
    for (int c = 0; c < kCurves; ++c) byRow.AddCurve();
    for (size_t r = 0; r < rows; ++r) {
      const double t = 45000 + double(r) / 86400;
      float v[kCurves] = {float(r % 1000) - 500, r == 10 ? NAN : float(r) * 0.5f, r == 20 ? INFINITY : -float(r)};
      if (r == 30) v[0] = -INFINITY;
      if (r == rows - 3) v[2] = NAN;
      byRow.AppendRow(t, v);
      const size_t at = bytes.size();
      bytes.resize(at + rec);
      std::memcpy(bytes.data() + at, &t, 8);
      std::memcpy(bytes.data() + at + 8, v, sizeof v);
    }
    auto sameRanges = [&](const TDeviceSamples& s) {
      for (int c = 0; c < kCurves; ++c) {
        EXPECT_EQ(s.MinMax(c).Min, byRow.MinMax(c).Min) << c;
        EXPECT_EQ(s.MinMax(c).Max, byRow.MinMax(c).Max) << c;
        EXPECT_TRUE(std::isfinite(s.MinMax(c).Min) && std::isfinite(s.MinMax(c).Max)) << c;
      }
    };
    auto fresh = [] {
      auto s = std::make_unique<TDeviceSamples>();
      for (int c = 0; c < kCurves; ++c) s->AddCurve();
      return s;
    };

    auto bulk = fresh();
    if (k.Reserve) bulk->Reserve(k.Reserve);
    // Two calls that split mid-block.
    const size_t half = 1000;
    bulk->AppendRecords(bytes.data(), half);
    bulk->AppendRecords(bytes.data() + half * rec, rows - half);
    ExpectSameRows(*bulk, byRow, 0, kCurves);
    sameRanges(*bulk);
    EXPECT_EQ(bulk->MemoryBytes(), byRow.MemoryBytes());

    const std::string file = testing::TempDir() + "parts.kvsmp";
    bytes.insert(bytes.end(), 5, '\x7f');  // a torn last record
    {
      std::FILE* f = std::fopen(file.c_str(), "wb");
      ASSERT_TRUE(f);
      ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
      std::fclose(f);
    }
    auto parts = fresh();
    size_t records = 0;
    std::string err;
    ASSERT_TRUE(LoadSampleFileInParts(file, *parts, 3, &err, &records)) << err;
    EXPECT_EQ(records, rows);
    ExpectSameRows(*parts, byRow, 0, kCurves);
    sameRanges(*parts);
    EXPECT_EQ(parts->MemoryBytes(), byRow.MemoryBytes());

    // Again into a new store, which takes the memory the last one gave back, with its
    // old rows still in it.
    parts.reset();
    auto again = fresh();
    ASSERT_TRUE(LoadSampleFileInParts(file, *again, 2, &err, &records)) << err;
    ExpectSameRows(*again, byRow, 0, kCurves);
    sameRanges(*again);

    // Behind rows already there (not at a chunk boundary), as a second file of a device.
    auto behind = fresh();
    behind->AppendRecords(bytes.data(), 100);
    ASSERT_TRUE(LoadSampleFileInParts(file, *behind, 3, &err, &records)) << err;
    EXPECT_EQ(records, rows);
    ExpectSameRows(*behind, byRow, 100, kCurves);
    sameRanges(*behind);
    std::remove(file.c_str());
  }
}

}  // namespace
}  // namespace kv
