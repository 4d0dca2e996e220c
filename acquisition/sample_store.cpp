// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/sample_store.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kv {

namespace {

// Blocks that stores gave back, kept for the next store that asks: opening one recording
// after another frees the stores of the first and asks for as much again, and fresh
// memory costs the system a page fault and a page of zeros for every page. The kept
// blocks stay as they are (marking them free for the system let it take their pages at
// once, and they came back zeroed again); there are at most a sixteenth of the memory and
// 512 MB of them, and they go back to the system when the workspace closes.
class TBlockPool {
 public:
  static TBlockPool& Instance() {
    static TBlockPool* pool = new TBlockPool;  // never destroyed: stores may outlive statics
    return *pool;
  }
  // A kept block of at least `bytes` and not much more, or nullptr.
  void* Take(size_t bytes, size_t& got) {
    std::lock_guard<std::mutex> lock(FMutex);
    size_t best = FBlocks.size();
    for (size_t i = 0; i < FBlocks.size(); ++i)
      if (FBlocks[i].second >= bytes && FBlocks[i].second - bytes <= bytes / 4 &&
          (best == FBlocks.size() || FBlocks[i].second < FBlocks[best].second))
        best = i;
    if (best == FBlocks.size()) return nullptr;
    void* p = FBlocks[best].first;
    got = FBlocks[best].second;
    FBytes -= got;
    FBlocks.erase(FBlocks.begin() + std::ptrdiff_t(best));
    return p;
  }
  void ReleaseAll() {
    std::lock_guard<std::mutex> lock(FMutex);
    for (auto& [data, bytes] : FBlocks) ::munmap(data, bytes);
    FBlocks.clear();
    FBytes = 0;
  }
  // Keeps the block, or returns false when the pool is full.
  bool Give(void* data, size_t bytes) {
    std::lock_guard<std::mutex> lock(FMutex);
    if (FBytes + bytes > Limit()) return false;
    FBlocks.emplace_back(data, bytes);
    FBytes += bytes;
    return true;
  }

 private:
  // A sixteenth of the memory, and not more than 512 MB.
  static size_t Limit() {
    static const size_t limit = [] {
      const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
      const size_t part = pages > 0 && pageSize > 0 ? size_t(pages) / 16 * size_t(pageSize) : 0;
      return std::min(part, size_t(512) << 20);
    }();
    return limit;
  }
  std::mutex FMutex;
  std::vector<std::pair<void*, size_t>> FBlocks;
  size_t FBytes = 0;
};

}  // namespace

void ReleaseKeptSampleMemory() { TBlockPool::Instance().ReleaseAll(); }

TChunkBlock::TChunkBlock(size_t bytes, bool populate) {
  size_t got = 0;
  if (void* kept = TBlockPool::Instance().Take(bytes, got)) {
    FData = kept;
    FBytes = got;
    if (populate) Populate(FData, static_cast<char*>(FData) + bytes);
    return;
  }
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
  FData = begin;
  FBytes = bytes;
  if (populate) Populate(begin, begin + bytes);
}

void TChunkBlock::Populate(const void* begin, const void* end) {
#ifdef MADV_POPULATE_WRITE
  // All pages at once; an older system says no and the pages come on first write.
  static const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
  const uintptr_t b = reinterpret_cast<uintptr_t>(begin) & ~(page - 1);
  const uintptr_t e = (reinterpret_cast<uintptr_t>(end) + page - 1) & ~(page - 1);
  if (e > b) ::madvise(reinterpret_cast<void*>(b), e - b, MADV_POPULATE_WRITE);
#else
  (void)begin;
  (void)end;
#endif
}

#if defined(__SSE2__)
namespace {

// The range of four lanes at once; a value whose exponent is all ones (NaN, infinity)
// becomes +inf for the minimum and -inf for the maximum, so it changes neither.
struct TRange4 {
  static constexpr float kInf = std::numeric_limits<float>::infinity();
  const __m128i Expo = _mm_set1_epi32(0x7F800000);
  const __m128 PInf = _mm_set1_ps(kInf), NInf = _mm_set1_ps(-kInf);
  __m128 Lo, Hi;
  explicit TRange4(const TMinMax& r)
      : Lo(_mm_set1_ps(r.Empty() ? kInf : r.Min)), Hi(_mm_set1_ps(r.Empty() ? -kInf : r.Max)) {}
  void Add(__m128 x) {
    const __m128 bad = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(_mm_castps_si128(x), Expo), Expo));
    const __m128 keep = _mm_andnot_ps(bad, x);
    Lo = _mm_min_ps(Lo, _mm_or_ps(keep, _mm_and_ps(bad, PInf)));
    Hi = _mm_max_ps(Hi, _mm_or_ps(keep, _mm_and_ps(bad, NInf)));
  }
  // The lanes folded into one range (left as it was when no lane saw a finite value).
  void Into(TMinMax& r) const {
    alignas(16) float l[4], h[4];
    _mm_store_ps(l, Lo);
    _mm_store_ps(h, Hi);
    const float lo = std::min(std::min(l[0], l[1]), std::min(l[2], l[3]));
    const float hi = std::max(std::max(h[0], h[1]), std::max(h[2], h[3]));
    if (lo <= hi) {
      r.Min = lo;
      r.Max = hi;
    }
  }
};

}  // namespace
#endif

void TMinMax::Include(const float* v, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  if (n >= 8) {
    TRange4 r(*this);
    for (; i + 4 <= n; i += 4) r.Add(_mm_loadu_ps(v + i));
    r.Into(*this);
  }
#endif
  constexpr float kInf = std::numeric_limits<float>::infinity();
  float lo = Empty() ? kInf : Min;
  float hi = Empty() ? -kInf : Max;
  for (; i < n; ++i) {
    const float x = v[i];
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    const bool finite = (bits & 0x7F800000u) != 0x7F800000u;
    const float a = finite ? x : kInf;
    const float b = finite ? x : -kInf;
    lo = a < lo ? a : lo;
    hi = b > hi ? b : hi;
  }
  if (lo <= hi) {
    Min = lo;
    Max = hi;
  }
}

void TMinMax::Include(const TMinMax& o) {
  if (o.Empty()) return;
  if (Empty()) {
    *this = o;
    return;
  }
  Min = std::min(Min, o.Min);
  Max = std::max(Max, o.Max);
}

namespace {

#if defined(__SSE2__)
// Copies n values of `stride` bytes apart to d and widens the range by the finite ones.
// The writes bypass the cache (a loaded file is far larger than it, and the column need
// not be read first to be written); the range is taken from the values on their way.
void StreamColumn(const char* src, size_t stride, size_t n, float* d, TMinMax& range) {
  size_t i = 0;
  auto scalar = [&](size_t k) {
    float x;
    std::memcpy(&x, src + k * stride, 4);
    d[k] = x;
    range.Include(&x, 1);
  };
  for (; i < n && (reinterpret_cast<uintptr_t>(d + i) & 15); ++i) scalar(i);
  if (i + 4 <= n) {
    TRange4 r(range);
    for (; i + 4 <= n; i += 4) {
      float a, b, c, e;
      const char* p = src + i * stride;
      std::memcpy(&a, p, 4);
      std::memcpy(&b, p + stride, 4);
      std::memcpy(&c, p + 2 * stride, 4);
      std::memcpy(&e, p + 3 * stride, 4);
      const __m128 x = _mm_set_ps(e, c, b, a);
      _mm_stream_ps(d + i, x);
      r.Add(x);
    }
    r.Into(range);
  }
  for (; i < n; ++i) scalar(i);
}

void StreamTimes(const char* src, size_t stride, size_t n, double* t) {
  size_t i = 0;
  for (; i < n && (reinterpret_cast<uintptr_t>(t + i) & 15); ++i) std::memcpy(t + i, src + i * stride, 8);
  for (; i + 2 <= n; i += 2) {
    double a, b;
    std::memcpy(&a, src + i * stride, 8);
    std::memcpy(&b, src + (i + 1) * stride, 8);
    _mm_stream_pd(t + i, _mm_set_pd(b, a));
  }
  for (; i < n; ++i) std::memcpy(t + i, src + i * stride, 8);
}
#endif

// Splits n records (all of whose rows lie in one chunk) into the time column t and the
// value columns dst, a few hundred records at a time so that the records just read are
// still in the first-level cache while they are split up, one column after the other
// (one stream of writes at a time), and widens the curves' ranges by what was written.
void SplitRecords(const char* data, size_t n, size_t curves, double* t, float* const* dst, TMinMax* ranges) {
  const size_t rec = 8 + 4 * curves;
  const size_t block = std::max<size_t>(64, (size_t(16) << 10) / rec);
  for (size_t done = 0; done < n;) {
    const size_t got = std::min(block, n - done);
#if defined(__SSE2__)
    StreamTimes(data, rec, got, t + done);
    for (size_t c = 0; c < curves; ++c) StreamColumn(data + 8 + 4 * c, rec, got, dst[c] + done, ranges[c]);
#else
    for (size_t i = 0; i < got; ++i) std::memcpy(t + done + i, data + i * rec, 8);
    for (size_t c = 0; c < curves; ++c) {
      float* d = dst[c] + done;
      const char* src = data + 8 + 4 * c;
      for (size_t i = 0; i < got; ++i) std::memcpy(d + i, src + i * rec, 4);
      ranges[c].Include(d, got);
    }
#endif
    data += got * rec;
    done += got;
  }
#if defined(__SSE2__)
  _mm_sfence();  // the streamed writes are seen by whoever reads the store next
#endif
}

}  // namespace

TChunkBlock::~TChunkBlock() {
  if (FData && !TBlockPool::Instance().Give(FData, FBytes)) ::munmap(FData, FBytes);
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

bool TDeviceSamples::Reserve(size_t rows, bool populate) {
  bool ok = FTime.Reserve(rows, populate);
  for (auto& c : FValues) ok = c.Column.Reserve(rows, populate) && ok;
  return ok;
}

void TDeviceSamples::PopulateRows(size_t first, size_t last) const {
  FTime.Populate(first, last);
  for (const auto& c : FValues) c.Column.Populate(first, last);
}

void TDeviceSamples::PlaceRecords(size_t row, const char* data, size_t n, TMinMax* ranges) const {
  const size_t curves = FValues.size();
  const size_t rec = 8 + 4 * curves;
  std::vector<float*> dst(curves);
  while (n) {
    const size_t run = std::min(n, kChunkRows - (row & (kChunkRows - 1)));
    for (size_t c = 0; c < curves; ++c) dst[c] = FValues[c].Column.Place(row);
    SplitRecords(data, run, curves, FTime.Place(row), dst.data(), ranges);
    data += run * rec;
    row += run;
    n -= run;
  }
}

void TDeviceSamples::CommitRecords(size_t n, const std::vector<const TMinMax*>& ranges) {
  FTime.Commit(n);
  for (size_t c = 0; c < FValues.size(); ++c) {
    FValues[c].Column.Commit(n);
    for (const TMinMax* r : ranges) FValues[c].Range.Include(r[c]);
  }
}

void TDeviceSamples::AppendRecords(const char* data, size_t n) {
  const size_t curves = FValues.size();
  const size_t rec = 8 + 4 * curves;
  std::vector<float*> dst(curves);
  std::vector<TMinMax> ranges(curves);
  for (size_t c = 0; c < curves; ++c) ranges[c] = FValues[c].Range;
  // Every column has as many rows as the time column, so all of them reach a chunk
  // boundary at the same row: the same run of each.
  while (n) {
    size_t got;
    double* t = FTime.Grow(n, got);
    for (size_t c = 0; c < curves; ++c) {
      size_t same;
      dst[c] = FValues[c].Column.Grow(got, same);
    }
    SplitRecords(data, got, curves, t, dst.data(), ranges.data());
    data += got * rec;
    n -= got;
  }
  for (size_t c = 0; c < curves; ++c) FValues[c].Range = ranges[c];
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
