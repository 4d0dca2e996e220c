// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/sample_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <atomic>
#include <memory>
#include <thread>

#include "base/atomic_file.h"

namespace kv {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "sample files are little-endian; add byte swapping");

TSampleFileWriter::~TSampleFileWriter() { Close(); }

bool TSampleFileWriter::Open(const std::string& path, int curveCount, int recordsPerFlush, std::string* error) {
  Close();
  FCurveCount = curveCount < 0 ? 0 : curveCount;
  FBufferLimit = RecordSize() * size_t(recordsPerFlush < 1 ? 1 : recordsPerFlush);
  FBuffer.clear();
  FBuffer.reserve(FBufferLimit);
  FWritten = 0;
  FBroken = false;
  std::string why;
  int fd = OpenRegularFile(path, O_WRONLY | O_CREAT, &why);
  if (fd < 0) {
    FError = why;
    if (error) *error = FError;
    return false;
  }
  // One writer at a time; readers are welcome.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    FError = "\"" + path + "\" is being written by another recording";
    ::close(fd);
    if (error) *error = FError;
    return false;
  }
  if (::ftruncate(fd, 0) != 0) {
    FError = "Cannot replace \"" + path + "\": " + std::strerror(errno);
    ::close(fd);
    if (error) *error = FError;
    return false;
  }
  FFd = fd;
  return true;
}

bool TSampleFileWriter::WriteRecord(double time, const float* values) {
  if (FFd < 0) return false;
  const char* t = reinterpret_cast<const char*>(&time);
  FBuffer.insert(FBuffer.end(), t, t + 8);
  const char* v = reinterpret_cast<const char*>(values);
  FBuffer.insert(FBuffer.end(), v, v + 4 * size_t(FCurveCount));
  if (FBuffer.size() >= FBufferLimit) return Flush();
  return true;
}

bool TSampleFileWriter::Flush() {
  if (FFd < 0) return false;
  if (FBroken) return false;
  size_t done = 0;
  while (done < FBuffer.size()) {
    ssize_t n = ::pwrite(FFd, FBuffer.data() + done, FBuffer.size() - done, off_t(FWritten + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      FError = std::string("Cannot write sample file: ") + std::strerror(n < 0 ? errno : EIO);
      // Whole records stay in the file; a torn one is cut off, so that the next flush
      // (or the loader) finds every record at its place. What did not reach the disk
      // stays in the buffer.
      const size_t whole = done / RecordSize() * RecordSize();
      if (whole != done && ::ftruncate(FFd, off_t(FWritten + whole)) != 0) {
        FBroken = true;
        FError += std::string("; the last record in the file is incomplete: ") + std::strerror(errno);
      }
      FWritten += whole;
      FBuffer.erase(FBuffer.begin(), FBuffer.begin() + std::ptrdiff_t(whole));
      return false;
    }
    done += size_t(n);
  }
  FWritten += FBuffer.size();
  FBuffer.clear();
  return true;
}

bool TSampleFileWriter::Close() {
  if (FFd < 0) return true;
  bool ok = Flush();
  ::close(FFd);
  FFd = -1;
  return ok;
}

size_t LoadSampleBytes(const char* data, size_t size, TDeviceSamples& store) {
  size_t curves = size_t(store.CurveCount());
  size_t rec = 8 + 4 * curves;
  size_t n = size / rec;
  store.Reserve(store.Count() + n);
  store.AppendRecords(data, n);
  return n;
}

namespace {

// Runs shorter than this are not worth a thread of their own.
constexpr size_t kMinPartRecords = TDeviceSamples::kChunkRows;
// Bytes per read: whole records that stay in the cache while they are split up.
size_t ReadSize(size_t rec) { return std::max<size_t>(rec, (size_t(1) << 18) / rec * rec); }

// Reads records [first, first + count) of the file into the store's rows from `row` on
// (see PlaceRecords). Returns how many whole records were there; `err` is the errno of a
// failed read.
size_t ReadPart(int fd, const TDeviceSamples& store, size_t rec, size_t first, size_t count, size_t row,
                TMinMax* ranges, int& err) {
  store.PopulateRows(row, row + count);
  const size_t size = ReadSize(rec);
  std::unique_ptr<char[]> buf(new char[size]);  // filled by the reads, not beforehand
  size_t done = 0;
  while (done < count) {
    const size_t want = std::min(count - done, size / rec) * rec;
    const off_t at = off_t((first + done) * rec);
    size_t have = 0;
    while (have < want) {
      const ssize_t n = ::pread(fd, buf.get() + have, want - have, at + off_t(have));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) err = errno;
      if (n <= 0) break;
      have += size_t(n);
    }
    const size_t whole = have / rec;
    store.PlaceRecords(row + done, buf.get(), whole, ranges);
    done += whole;
    if (have < want) break;  // the file ends sooner than it did, or cannot be read
  }
  return done;
}

// Reads on from the file's offset to its end, appending whole records; a short tail is
// dropped. False with `err` when a read fails.
bool ReadRest(int fd, TDeviceSamples& store, size_t rec, size_t& total, int& err) {
  std::vector<char> buf(ReadSize(rec) + rec);
  size_t have = 0;
  for (;;) {
    ssize_t n = ::read(fd, buf.data() + have, buf.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    if (n == 0) return true;
    have += size_t(n);
    size_t whole = have / rec * rec;
    total += LoadSampleBytes(buf.data(), whole, store);
    std::memmove(buf.data(), buf.data() + whole, have - whole);
    have -= whole;
  }
}

}  // namespace

bool LoadSampleFile(const std::string& path, TDeviceSamples& store, std::string* error, size_t* records) {
  return LoadSampleFileInParts(path, store, 0, error, records);
}

bool LoadSampleFileInParts(const std::string& path, TDeviceSamples& store, unsigned parts, std::string* error,
                           size_t* records) {
  std::vector<TSampleFileLoad> one(1);
  one[0].Path = path;
  one[0].Store = &store;
  const bool ok = LoadSampleFiles(one, parts);
  if (error) *error = one[0].Error;
  if (records) *records = one[0].Records;
  return ok;
}

bool LoadSampleFiles(std::vector<TSampleFileLoad>& loads, unsigned threads) {
  if (threads == 0) threads = std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
  struct TFile {
    int Fd = -1;
    size_t Rec = 0, Base = 0, Expected = 0;
    bool Parted = false;
  };
  struct TPart {
    size_t File = 0, First = 0, Count = 0, Done = 0;
    int Err = 0;
    std::vector<TMinMax> Ranges;
  };
  std::vector<TFile> files(loads.size());
  std::vector<TPart> parts;
  for (size_t f = 0; f < loads.size(); ++f) {
    TSampleFileLoad& l = loads[f];
    l.Records = 0;
    l.Error.clear();
    TFile& file = files[f];
    file.Fd = OpenRegularFile(l.Path, O_RDONLY, &l.Error);
    if (file.Fd < 0) continue;
    file.Rec = 8 + 4 * size_t(l.Store->CurveCount());
    file.Base = l.Store->Count();
    // The file's size tells how many rows come: room for all of them at once, and a large
    // file is split into runs that the threads read and place side by side.
    struct stat st;
    file.Expected = ::fstat(file.Fd, &st) == 0 && st.st_size > 0 ? size_t(st.st_size) / file.Rec : 0;
    const size_t n = std::min<size_t>(threads, file.Expected / kMinPartRecords);
    if (n > 1 && l.Store->Reserve(file.Base + file.Expected, false)) {
      file.Parted = true;
      for (size_t p = 0; p < n; ++p) {
        TPart part;
        part.File = f;
        part.First = file.Expected * p / n;
        part.Count = file.Expected * (p + 1) / n - part.First;
        part.Ranges.resize(size_t(l.Store->CurveCount()));
        parts.push_back(std::move(part));
      }
    } else {
      if (file.Expected) l.Store->Reserve(file.Base + file.Expected);
      TPart whole;  // read to its end by one thread
      whole.File = f;
      parts.push_back(std::move(whole));
    }
  }
  // Each thread takes the next run until none is left; a store is written by one thread
  // at a time, except the reserved rows of a split file, where each run has its own.
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t k; (k = next.fetch_add(1)) < parts.size();) {
      TPart& p = parts[k];
      TFile& file = files[p.File];
      TSampleFileLoad& l = loads[p.File];
      if (file.Parted) {
        p.Done = ReadPart(file.Fd, *l.Store, file.Rec, p.First, p.Count, file.Base + p.First, p.Ranges.data(), p.Err);
      } else {
        ReadRest(file.Fd, *l.Store, file.Rec, l.Records, p.Err);
      }
    }
  };
  std::vector<std::thread> pool;
  for (size_t t = 1; t < std::min<size_t>(threads, parts.size()); ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();

  bool ok = true;
  for (size_t f = 0, k = 0; f < loads.size(); ++f) {
    TSampleFileLoad& l = loads[f];
    TFile& file = files[f];
    if (file.Fd < 0) {
      ok = false;
      continue;
    }
    int err = 0;
    if (file.Parted) {
      // Only the records up to the first gap count: a file cut short meanwhile ends there.
      std::vector<const TMinMax*> ranges;
      bool gap = false;
      for (; k < parts.size() && parts[k].File == f; ++k) {
        const TPart& p = parts[k];
        if (gap) continue;
        l.Records += p.Done;
        ranges.push_back(p.Ranges.data());
        if (p.Done < p.Count) {
          gap = true;
          err = p.Err;
        }
      }
      l.Store->CommitRecords(l.Records, ranges);
      // What the recorder added since is read as for a small file.
      if (!gap) {
        if (::lseek(file.Fd, off_t(l.Records * file.Rec), SEEK_SET) < 0) err = errno;
        else ReadRest(file.Fd, *l.Store, file.Rec, l.Records, err);
      }
    } else {
      err = parts[k].Err;
      ++k;
    }
    ::close(file.Fd);
    if (err) {
      l.Error = "Cannot read \"" + l.Path + "\": " + std::strerror(err);
      ok = false;
    }
  }
  return ok;
}

}  // namespace kv
