// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "acquisition/sample_store.h"

namespace kv {

// Writes a device's sample file: little-endian records of an 8-byte time stamp and one
// 4-byte single per curve, no header. Records go to disk a buffer at a time (120 records
// by default), at Flush and at Close, so a crash loses at most one buffer and never
// leaves a record torn in the middle of a buffer boundary that the loader cannot skip.
// A write that fails part-way (a full disk) leaves only whole records in the file: a
// torn one is cut off again, and the records that did not reach the disk stay in the
// buffer for the next Flush, which appends them right after the last whole record.
class TSampleFileWriter {
 public:
  TSampleFileWriter() = default;
  ~TSampleFileWriter();
  TSampleFileWriter(const TSampleFileWriter&) = delete;
  TSampleFileWriter& operator=(const TSampleFileWriter&) = delete;

  // Creates (or replaces) the file. False with `error` when it cannot be created or is
  // already being written by another recording.
  bool Open(const std::string& path, int curveCount, int recordsPerFlush, std::string* error = nullptr);
  bool IsOpen() const { return FFd >= 0; }
  // Appends one record; values has curveCount entries. False with LastError() when the
  // buffer was due and could not be written (the record is kept).
  bool WriteRecord(double time, const float* values);
  bool Flush();
  bool Close();
  // Records waiting in memory for the disk.
  size_t PendingRecords() const { return FBuffer.size() / RecordSize(); }
  size_t RecordSize() const { return 8 + 4 * size_t(FCurveCount); }
  const std::string& LastError() const { return FError; }

 private:
  int FFd = -1;
  int FCurveCount = 0;
  size_t FBufferLimit = 0;
  uint64_t FWritten = 0;  // bytes of whole records in the file
  bool FBroken = false;   // a torn record could not be cut off: nothing more is appended
  std::vector<char> FBuffer;
  std::string FError;
};

// Loads a sample file into the store (which must hold curveCount curves). A short last
// record is dropped silently. False with `error` only when the file cannot be read.
bool LoadSampleFile(const std::string& path, TDeviceSamples& store, std::string* error = nullptr,
                    size_t* records = nullptr);
// The same, a large file split into up to `parts` runs that as many threads read and place
// at once (0: one per processor, as LoadSampleFile does).
bool LoadSampleFileInParts(const std::string& path, TDeviceSamples& store, unsigned parts,
                           std::string* error = nullptr, size_t* records = nullptr);

// One file of several loaded together: each into its own store, appended to what the
// store holds. Error and Records tell how it went.
struct TSampleFileLoad {
  std::string Path;
  TDeviceSamples* Store = nullptr;
  std::string Error;
  size_t Records = 0;
};
// Loads the files side by side with `threads` threads (0: one per processor), a large
// file split among them. False when any file could not be opened or read.
bool LoadSampleFiles(std::vector<TSampleFileLoad>& loads, unsigned threads = 0);
// The same over bytes in memory.
size_t LoadSampleBytes(const char* data, size_t size, TDeviceSamples& store);

}  // namespace kv
