// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/sample_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>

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

bool LoadSampleFile(const std::string& path, TDeviceSamples& store, std::string* error, size_t* records) {
  int fd = OpenRegularFile(path, O_RDONLY, error);
  if (fd < 0) return false;
  size_t rec = 8 + 4 * size_t(store.CurveCount());
  // The file's size tells how many rows come: room for all of them at once.
  struct stat st;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) store.Reserve(store.Count() + size_t(st.st_size) / rec);
  // Whole records per read; a remainder waits for the next read, and a short tail at
  // the end of the file is dropped.
  size_t chunk = std::max<size_t>(rec, (size_t(1) << 18) / rec * rec);  // stays in the cache
  std::vector<char> buf(chunk + rec);
  size_t have = 0, total = 0;
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(fd, buf.data() + have, buf.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      if (error) *error = "Cannot read \"" + path + "\": " + std::strerror(errno);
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
