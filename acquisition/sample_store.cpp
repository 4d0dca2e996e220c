// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/sample_store.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace kv {

TChunkBlock::TChunkBlock(size_t bytes) {
  // Not more than half of the memory in one piece: a damaged or sparse file must not
  // commit the machine before the loader sees that its bytes are not there.
  const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0 && bytes / size_t(pageSize) > size_t(pages) / 2) return;
  // Aligned to 2 MB so that the system can back it with huge pages.
  constexpr size_t kAlign = size_t(2) << 20;
  const size_t len = bytes + kAlign;
  void* raw = ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return;
  char* begin = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(raw) + kAlign - 1) & ~uintptr_t(kAlign - 1));
  const size_t head = size_t(begin - static_cast<char*>(raw));
  if (head) ::munmap(raw, head);
  if (len - head > bytes) ::munmap(begin + bytes, len - head - bytes);
#ifdef MADV_HUGEPAGE
  ::madvise(begin, bytes, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
  // All pages at once; an older system says no and the pages come on first write.
  ::madvise(begin, bytes, MADV_POPULATE_WRITE);
#endif
  FData = begin;
  FBytes = bytes;
}

TChunkBlock::~TChunkBlock() {
  if (FData) ::munmap(FData, FBytes);
}

int TDeviceSamples::AddCurve() {
  FValues.emplace_back();
  for (size_t i = 0; i < FTime.Count(); ++i) FValues.back().Column.Append(std::numeric_limits<float>::quiet_NaN());
  return CurveCount() - 1;
}

void TDeviceSamples::RemoveCurve(int curve) {
  if (curve < 0 || curve >= CurveCount()) return;
  FValues.erase(FValues.begin() + curve);
}

size_t TDeviceSamples::LowerBound(double t) const {
  size_t lo = 0, hi = Count();
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (FTime[mid] < t)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

void TDeviceSamples::AppendRow(double time, const float* values) {
  FTime.Append(time);
  for (size_t c = 0; c < FValues.size(); ++c) {
    float v = values[c];
    Curve& cv = FValues[c];
    cv.Column.Append(v);
    if (std::isfinite(v)) {
      if (cv.Range.Empty()) {
        cv.Range.Min = cv.Range.Max = v;
      } else {
        if (v < cv.Range.Min) cv.Range.Min = v;
        if (v > cv.Range.Max) cv.Range.Max = v;
      }
    }
  }
}

void TDeviceSamples::Reserve(size_t rows) {
  FTime.Reserve(rows);
  for (auto& c : FValues) c.Column.Reserve(rows);
}

void TDeviceSamples::AppendRecords(const char* data, size_t n) {
  const size_t curves = FValues.size();
  const size_t rec = 8 + 4 * curves;
  std::vector<float*> dst(curves);
  // Every column has as many rows as the time column, so all of them reach a chunk
  // boundary at the same row: fill the same run of each, a few hundred records at a time
  // so that the records just read are still in the first-level cache while they are
  // split up, one column after the other (one stream of writes at a time).
  const size_t block = std::max<size_t>(64, (size_t(16) << 10) / rec);
  while (n) {
    size_t got;
    double* t = FTime.Grow(std::min(n, block), got);
    for (size_t i = 0; i < got; ++i) std::memcpy(t + i, data + i * rec, 8);
    for (size_t c = 0; c < curves; ++c) {
      size_t same;
      float* d = FValues[c].Column.Grow(got, same);
      const char* src = data + 8 + 4 * c;
      for (size_t i = 0; i < got; ++i) std::memcpy(d + i, src + i * rec, 4);
      dst[c] = d;
    }
    for (size_t c = 0; c < curves; ++c) {
      TMinMax& range = FValues[c].Range;
      float lo = range.Empty() ? std::numeric_limits<float>::infinity() : range.Min;
      float hi = range.Empty() ? -std::numeric_limits<float>::infinity() : range.Max;
      const float* v = dst[c];
      for (size_t i = 0; i < got; ++i) {
        const float x = v[i];
        // NaN and the infinities stay out of the range: a missing sample draws nothing.
        uint32_t bits;
        std::memcpy(&bits, &x, 4);
        const bool finite = (bits & 0x7F800000u) != 0x7F800000u;
        const float a = finite ? x : std::numeric_limits<float>::infinity();
        const float b = finite ? x : -std::numeric_limits<float>::infinity();
        lo = a < lo ? a : lo;
        hi = b > hi ? b : hi;
      }
      if (lo <= hi) {
        range.Min = lo;
        range.Max = hi;
      }
    }
    data += got * rec;
    n -= got;
  }
}

void TDeviceSamples::Clear() {
  FTime.Clear();
  for (auto& c : FValues) {
    c.Column.Clear();
    c.Range = TMinMax();
  }
}

float TDeviceSamples::LastValue(int curve) const {
  return Count() ? FValues[size_t(curve)].Column[Count() - 1] : std::numeric_limits<float>::quiet_NaN();
}

std::pair<size_t, size_t> TDeviceSamples::IndexRange(double from, double to) const {
  size_t n = Count();
  auto lower = [&](double t, bool upper) {
    size_t lo = 0, hi = n;
    while (lo < hi) {
      size_t mid = lo + (hi - lo) / 2;
      bool before = upper ? FTime[mid] <= t : FTime[mid] < t;
      if (before) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  };
  if (to < from) return {0, 0};
  size_t first = lower(from, false);
  size_t last = lower(to, true);
  return {first, std::max(first, last)};
}

std::vector<TMinMax> TDeviceSamples::BucketMinMax(int curve, size_t first, size_t last, size_t buckets) const {
  std::vector<TMinMax> out;
  last = std::min(last, Count());
  if (first >= last || buckets == 0) return out;
  size_t rows = last - first;
  buckets = std::min(buckets, rows);
  out.resize(buckets);
  const auto& col = FValues[size_t(curve)].Column;
  for (size_t b = 0; b < buckets; ++b) {
    size_t s = first + rows * b / buckets;
    size_t e = first + rows * (b + 1) / buckets;
    TMinMax m;
    for (size_t i = s; i < e; ++i) {
      float v = col[i];
      if (!std::isfinite(v)) continue;
      if (m.Empty()) {
        m.Min = m.Max = v;
      } else {
        m.Min = std::min(m.Min, v);
        m.Max = std::max(m.Max, v);
      }
    }
    out[b] = m;
  }
  return out;
}

size_t TDeviceSamples::MemoryBytes() const {
  size_t b = FTime.MemoryBytes();
  for (const auto& c : FValues) b += c.Column.MemoryBytes();
  return b;
}

}  // namespace kv
