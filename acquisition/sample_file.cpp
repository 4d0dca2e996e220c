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
  std::vector<char> buf(ReadSize(rec));
  size_t done = 0;
  while (done < count) {
    const size_t want = std::min(count - done, buf.size() / rec) * rec;
    const off_t at = off_t((first + done) * rec);
    size_t have = 0;
    while (have < want) {
      const ssize_t n = ::pread(fd, buf.data() + have, want - have, at + off_t(have));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) err = errno;
      if (n <= 0) break;
      have += size_t(n);
    }
    const size_t whole = have / rec;
    store.PlaceRecords(row + done, buf.data(), whole, ranges);
    done += whole;
    if (have < want) break;  // the file ends sooner than it did, or cannot be read
  }
  return done;
}

}  // namespace

bool LoadSampleFile(const std::string& path, TDeviceSamples& store, std::string* error, size_t* records) {
  return LoadSampleFileInParts(path, store, std::min(8u, std::max(1u, std::thread::hardware_concurrency())), error,
                               records);
}

bool LoadSampleFileInParts(const std::string& path, TDeviceSamples& store, unsigned parts, std::string* error,
                           size_t* records) {
  int fd = OpenRegularFile(path, O_RDONLY, error);
  if (fd < 0) return false;
  const size_t rec = 8 + 4 * size_t(store.CurveCount());
  auto readError = [&](int err) {
    if (error) *error = "Cannot read \"" + path + "\": " + std::strerror(err);
  };
  size_t total = 0;
  // The file's size tells how many rows come: room for all of them at once, and a large
  // file is split among several threads, each reading and placing its own run.
  struct stat st;
  const size_t expected = ::fstat(fd, &st) == 0 && st.st_size > 0 ? size_t(st.st_size) / rec : 0;
  parts = unsigned(std::min<size_t>(std::max(1u, parts), expected / kMinPartRecords));
  if (parts > 1 && store.Reserve(store.Count() + expected, false)) {
    struct TPart {
      size_t First = 0, Count = 0, Done = 0;
      int Err = 0;
      std::vector<TMinMax> Ranges;
    };
    std::vector<TPart> part(parts);
    const size_t base = store.Count();
    for (size_t p = 0; p < parts; ++p) {
      part[p].First = expected * p / parts;
      part[p].Count = expected * (p + 1) / parts - part[p].First;
      part[p].Ranges.resize(size_t(store.CurveCount()));
    }
    auto run = [&](TPart& p) { p.Done = ReadPart(fd, store, rec, p.First, p.Count, base + p.First, p.Ranges.data(), p.Err); };
    std::vector<std::thread> threads;
    for (size_t p = 1; p < parts; ++p) threads.emplace_back(run, std::ref(part[p]));
    run(part[0]);
    for (auto& t : threads) t.join();
    // Only the records up to the first gap count: a file cut short meanwhile ends there.
    std::vector<const TMinMax*> ranges;
    int err = 0;
    for (const TPart& p : part) {
      total += p.Done;
      ranges.push_back(p.Ranges.data());
      if (p.Done < p.Count) {
        err = p.Err;
        break;
      }
    }
    store.CommitRecords(total, ranges);
    if (total < expected) {
      ::close(fd);
      if (err) readError(err);
      if (records) *records = total;
      return err == 0;
    }
    // What the recorder added since is read below, as for a small file.
    if (::lseek(fd, off_t(total * rec), SEEK_SET) < 0) {
      readError(errno);
      ::close(fd);
      if (records) *records = total;
      return false;
    }
  } else if (expected) {
    store.Reserve(store.Count() + expected);
  }
  // Whole records per read; a remainder waits for the next read, and a short tail at
  // the end of the file is dropped.
  std::vector<char> buf(ReadSize(rec) + rec);
  size_t have = 0;
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(fd, buf.data() + have, buf.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      readError(errno);
      break;
    }
    if (n == 0) break;
    have += size_t(n);
    size_t whole = have / rec * rec;
    total += LoadSampleBytes(buf.data(), whole, store);
    std::memmove(buf.data(), buf.data() + whole, have - whole);
    have -= whole;
  }
  ::close(fd);
  if (records) *records = total;
  return ok;
}

}  // namespace kv
