// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a sample file of a device with 0 to 7 curves (the first byte picks
// how many): every complete record loads, a short tail is dropped, nothing else happens.
#include <cstdint>
#include <cstdlib>

#include "acquisition/sample_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  int curves = data[0] % 8;
  kv::TDeviceSamples s;
  for (int c = 0; c < curves; ++c) s.AddCurve();
  size_t n = kv::LoadSampleBytes(reinterpret_cast<const char*>(data + 1), size - 1, s);
  if (n != (size - 1) / (8 + 4 * size_t(curves)) || s.Count() != n) std::abort();
  if (n) {
    (void)s.IndexRange(s.Time(0), s.LastTime());
    for (int c = 0; c < curves; ++c) (void)s.BucketMinMax(c, 0, n, 7);
  }
  return 0;
}
