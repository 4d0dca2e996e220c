// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace kv {

// Memory for a run of chunks taken from the system in one piece: one call instead of a
// page fault per 4 KB on first write, and huge pages where the system has them. Loading
// a long recording spent most of its time faulting in freshly allocated chunks.
class TChunkBlock {
 public:
  TChunkBlock() = default;
  // Empty (Data() == nullptr) when the system refuses. With `populate`, every page is
  // there at once; without, the pages come on first write (or by Populate).
  explicit TChunkBlock(size_t bytes, bool populate = true);
  ~TChunkBlock();
  TChunkBlock(TChunkBlock&& o) noexcept : FData(std::exchange(o.FData, nullptr)), FBytes(std::exchange(o.FBytes, 0)) {}
  TChunkBlock& operator=(TChunkBlock&& o) noexcept {
    std::swap(FData, o.FData);
    std::swap(FBytes, o.FBytes);
    return *this;
  }
  void* Data() const { return FData; }
  // Brings in the pages of [begin, end) (addresses inside the block) ahead of the writes
  // to them; several threads may populate parts of one block at once.
  static void Populate(const void* begin, const void* end);

  // Runs smaller than this are left to the ordinary allocator.
  static constexpr size_t kMinBytes = size_t(2) << 20;

 private:
  void* FData = nullptr;
  size_t FBytes = 0;
};

// Gives the memory that stores gave back and that is kept for the next store back to the
// system (when the workspace closes).
void ReleaseKeptSampleMemory();

// A growable column of samples stored in fixed-size chunks, so that appending never
// copies what is already there (a week-long recording stays cheap to extend).
template <typename T>
class TChunkedColumn {
 public:
  static constexpr size_t kChunkBits = 16;
  static constexpr size_t kChunkSize = size_t(1) << kChunkBits;

  size_t Count() const { return FCount; }
  void Append(T v) {
    if ((FCount & (kChunkSize - 1)) == 0 && (FCount >> kChunkBits) == FChunks.size()) NewChunk();
    FChunks[FCount >> kChunkBits][FCount & (kChunkSize - 1)] = v;
    ++FCount;
  }
  // Makes room for `rows` values in all (a file about to be loaded): in one block of
  // memory when that is large, else chunk by chunk. False when the system refused the
  // block: the column then grows a chunk at a time as before. `populate` as for the block.
  bool Reserve(size_t rows, bool populate = true) {
    const size_t need = (rows + kChunkSize - 1) >> kChunkBits;
    if (need <= FChunks.size()) return true;
    const size_t chunks = need - FChunks.size();
    const size_t bytes = chunks * kChunkSize * sizeof(T);
    if (bytes < TChunkBlock::kMinBytes) {
      for (size_t i = 0; i < chunks; ++i) NewChunk();
      return true;
    }
    TChunkBlock block(bytes, populate);
    if (!block.Data()) return false;
    T* p = static_cast<T*>(block.Data());
    FBlocks.push_back(std::move(block));
    for (size_t i = 0; i < chunks; ++i) FChunks.push_back(p + i * kChunkSize);
    return true;
  }
  // Rows that fit without another chunk.
  size_t Capacity() const { return FChunks.size() << kChunkBits; }
  // The place of row i (below Capacity()), which may lie beyond Count(): the rows from it
  // to the end of its chunk lie one after the other. Writes to the places of different
  // rows may come from different threads.
  T* Place(size_t i) const { return FChunks[i >> kChunkBits] + (i & (kChunkSize - 1)); }
  // Counts the next `rows` places (filled through Place) as appended.
  void Commit(size_t rows) { FCount += rows; }
  // Brings in the memory of the places of rows [first, last) (below Capacity()).
  void Populate(size_t first, size_t last) const {
    while (first < last) {
      const size_t end = std::min(last, (first | (kChunkSize - 1)) + 1);
      TChunkBlock::Populate(Place(first), Place(first) + (end - first));
      first = end;
    }
  }
  // Makes room for up to k values at the end, within the current chunk, and counts them
  // as appended; `got` tells how many. The caller fills them.
  T* Grow(size_t k, size_t& got) {
    if ((FCount & (kChunkSize - 1)) == 0 && (FCount >> kChunkBits) == FChunks.size()) NewChunk();
    T* dst = FChunks[FCount >> kChunkBits] + (FCount & (kChunkSize - 1));
    got = std::min(k, kChunkSize - (FCount & (kChunkSize - 1)));
    FCount += got;
    return dst;
  }
  T operator[](size_t i) const { return FChunks[i >> kChunkBits][i & (kChunkSize - 1)]; }
  // The chunk that holds row i, from its first row: rows up to the end of the chunk (or
  // Count()) lie one after the other there.
  const T* ChunkOf(size_t i) const { return FChunks[i >> kChunkBits]; }
  void Clear() {
    FChunks.clear();
    FOwned.clear();
    FBlocks.clear();
    FCount = 0;
  }
  size_t MemoryBytes() const { return FChunks.size() * kChunkSize * sizeof(T); }

 private:
  void NewChunk() {
    FOwned.emplace_back(new T[kChunkSize]);
    FChunks.push_back(FOwned.back().get());
  }
  std::vector<T*> FChunks;  // in row order; may run ahead of FCount after Reserve
  std::vector<std::unique_ptr<T[]>> FOwned;
  std::vector<TChunkBlock> FBlocks;
  size_t FCount = 0;
};

struct TMinMax {
  float Min = std::numeric_limits<float>::quiet_NaN();
  float Max = std::numeric_limits<float>::quiet_NaN();
  bool Empty() const { return std::isnan(Min); }
  // Widens the range by the finite values among v[0..n): NaN and the infinities stay
  // out (a missing sample draws nothing).
  void Include(const float* v, size_t n);
  void Include(const TMinMax& o);
};

// The samples of one device: one time column (days since 1899-12-30, as in the sample
// file) shared by all its curves, and one single-precision column per curve. Plots,
// tables and export read straight from here.
class TDeviceSamples {
 public:
  // Adds a curve; rows recorded before it read as NaN in it.
  int AddCurve();
  // Removes a curve; the curves after it move one column down.
  void RemoveCurve(int curve);
  int CurveCount() const { return static_cast<int>(FValues.size()); }
  size_t Count() const { return FTime.Count(); }

  // One row: the time and one value per curve (values has CurveCount() entries).
  void AppendRow(double time, const float* values);
  // Appends n sample-file records (8-byte time, then 4 bytes per curve) column by column,
  // which is several times quicker than row by row for a whole file.
  void AppendRecords(const char* data, size_t n);
  // Makes room for `rows` rows in all in every column (a file of known size about to be
  // loaded); the curves added later grow as usual. False when the system refused the
  // memory for it: rows are then appended a chunk at a time. `populate` as for the block.
  bool Reserve(size_t rows, bool populate = true);

  // Loading one file from several threads at once: after Reserve, each thread places its
  // own run of records at rows from Count() + offset on (PlaceRecords, after
  // PopulateRows), keeping the value ranges of its curves in its own `ranges`
  // (CurveCount() of them); then one thread counts the rows that were placed and merges
  // the ranges of those runs (CommitRecords). Nothing else may touch the store meanwhile.
  void PopulateRows(size_t first, size_t last) const;
  void PlaceRecords(size_t row, const char* data, size_t n, TMinMax* ranges) const;
  void CommitRecords(size_t n, const std::vector<const TMinMax*>& ranges);
  void Clear();

  double Time(size_t i) const { return FTime[i]; }
  float Value(int curve, size_t i) const { return FValues[size_t(curve)].Column[i]; }
  // The values of a curve in the chunk that holds row i, from the chunk's first row (row
  // i & ~(kChunkRows - 1)); every column of every device breaks into chunks at the same rows.
  static constexpr size_t kChunkRows = TChunkedColumn<float>::kChunkSize;
  const float* ValueChunk(int curve, size_t i) const { return FValues[size_t(curve)].Column.ChunkOf(i); }
  double LastTime() const { return Count() ? FTime[Count() - 1] : std::numeric_limits<double>::quiet_NaN(); }
  float LastValue(int curve) const;
  // Over all finite values of the curve.
  TMinMax MinMax(int curve) const { return FValues[size_t(curve)].Range; }

  // The first row whose time is at or after t (Count() when none is).
  size_t LowerBound(double t) const;
  // Rows [first, last) whose time lies in [from, to]; times are taken as non-decreasing.
  std::pair<size_t, size_t> IndexRange(double from, double to) const;
  // Min and max per bucket when rows [first, last) are split into `buckets` equal runs,
  // for drawing at screen resolution.
  std::vector<TMinMax> BucketMinMax(int curve, size_t first, size_t last, size_t buckets) const;

  size_t MemoryBytes() const;

 private:
  struct Curve {
    TChunkedColumn<float> Column;
    TMinMax Range;
  };
  TChunkedColumn<double> FTime;
  std::vector<Curve> FValues;
};

}  // namespace kv
