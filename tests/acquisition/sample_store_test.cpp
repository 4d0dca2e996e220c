// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <future>
#include <sys/resource.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "acquisition/sample_file.h"
#include "acquisition/sample_store.h"

using namespace kv;
namespace fs = std::filesystem;

namespace {
fs::path TempFile(const std::string& name) {
  fs::path d = fs::temp_directory_path() / ("kv_acq_" + std::to_string(::getpid()));
  fs::create_directories(d);
  return d / name;
}
}  // namespace

TEST(SampleStore, QueriesOverAppendedRows) {
  TDeviceSamples s;
  s.AddCurve();
  s.AddCurve();
  const size_t n = 200000;  // crosses several chunks
  for (size_t i = 0; i < n; ++i) {
    float v[2] = {float(i % 100), -float(i)};
    s.AppendRow(45000.0 + double(i) / 86400.0, v);
  }
  EXPECT_EQ(s.Count(), n);
  EXPECT_EQ(s.LastValue(1), -float(n - 1));
  EXPECT_EQ(s.MinMax(0).Min, 0.0f);
  EXPECT_EQ(s.MinMax(0).Max, 99.0f);
  auto [first, last] = s.IndexRange(45000.0 + 10.0 / 86400.0, 45000.0 + 19.5 / 86400.0);
  EXPECT_EQ(first, 10u);
  EXPECT_EQ(last, 20u);
  auto none = s.IndexRange(1.0, 2.0);
  EXPECT_EQ(none.first, none.second);
  auto buckets = s.BucketMinMax(0, 0, 1000, 10);
  ASSERT_EQ(buckets.size(), 10u);
  EXPECT_EQ(buckets[1].Min, 0.0f);
  EXPECT_EQ(buckets[1].Max, 99.0f);
  EXPECT_EQ(s.BucketMinMax(1, 5, 7, 10).size(), 2u);
  // At most 8 bytes per row and 4 per value, plus the last partly filled chunks.
  EXPECT_LE(s.MemoryBytes(), n * 16 + 3 * 65536 * 8);

  int late = s.AddCurve();  // rows before it read as no value
  EXPECT_TRUE(std::isnan(s.Value(late, 5)));
}

TEST(SampleFile, BufferedWritesAndTruncatedTail) {
  std::string path = TempFile("three.kvsmp").string();
  {
    TSampleFileWriter w;
    ASSERT_TRUE(w.Open(path, 3, 120));
    for (int i = 0; i < 250; ++i) {
      float v[3] = {float(i), float(2 * i), float(3 * i)};
      ASSERT_TRUE(w.WriteRecord(45000 + i, v));
    }
    EXPECT_GE(fs::file_size(path), 240u * 20u);  // two full buffers are on disk
    EXPECT_LT(fs::file_size(path), 250u * 20u);
    TSampleFileWriter second;
    EXPECT_FALSE(second.Open(path, 3, 120));  // one recording writes a file at a time
    ASSERT_TRUE(w.Close());
  }
  EXPECT_EQ(fs::file_size(path), 250u * 20u);

  fs::resize_file(path, 250 * 20 - 7);  // a short last record
  TDeviceSamples s;
  for (int c = 0; c < 3; ++c) s.AddCurve();
  std::string err;
  size_t records = 0;
  ASSERT_TRUE(LoadSampleFile(path, s, &err, &records));
  EXPECT_EQ(records, 249u);
  EXPECT_EQ(s.Count(), 249u);
  EXPECT_EQ(s.Value(2, 248), 744.0f);
  EXPECT_EQ(s.Time(248), 45248.0);

  TDeviceSamples missing;
  EXPECT_FALSE(LoadSampleFile(path + ".none", missing, &err));
  EXPECT_FALSE(err.empty());
}

TEST(SampleFile, KilledRecorderLeavesLoadableRecords) {
  std::string path = TempFile("killed.kvsmp").string();
  fs::remove(path);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TSampleFileWriter w;
    if (!w.Open(path, 5, 120)) _exit(2);
    for (int i = 0;; ++i) {
      float v[5];
      for (int c = 0; c < 5; ++c) v[c] = float(i * 10 + c);
      w.WriteRecord(double(i), v);
    }
  }
  for (int tries = 0; tries < 500; ++tries) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (!ec && size > 200000) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));

  TDeviceSamples s;
  for (int c = 0; c < 5; ++c) s.AddCurve();
  ASSERT_TRUE(LoadSampleFile(path, s));
  ASSERT_GT(s.Count(), 1000u);
  for (size_t i = 0; i < s.Count(); ++i) {
    ASSERT_EQ(s.Time(i), double(i));
    for (int c = 0; c < 5; ++c) ASSERT_EQ(s.Value(c, i), float(i * 10 + size_t(c)));
  }
}

// A disk that fills up during a recording (a file size limit in a child process stands
// for it): the file keeps only whole records, in order, none twice; the records that did
// not fit stay in memory and follow once there is room again.
TEST(SampleFile, FullDiskKeepsWholeRecordsInOrder) {
  const std::string full = TempFile("full.kvsmp").string(), freed = TempFile("freed.kvsmp").string();
  constexpr int kRecords = 300;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 1000;  // 62.5 records of 16 bytes: the first buffer of 120 tears
    auto write = [&](const std::string& path, int from, int to, int& failures) {
      TSampleFileWriter* w = new TSampleFileWriter;
      if (!w->Open(path, 2, 120)) _exit(10);
      for (int i = from; i < to; ++i) {
        float v[2] = {float(i), float(-i)};
        if (!w->WriteRecord(double(i), v)) ++failures;
      }
      return w;
    };
    int failures = 0;
    setrlimit(RLIMIT_FSIZE, &small);
    // The disk stays full: the close fails and says why.
    TSampleFileWriter* w = write(full, 0, kRecords, failures);
    if (failures == 0 || w->LastError().empty()) _exit(11);
    if (w->Close()) _exit(12);
    delete w;
    // The disk has room again before the close: every record reaches the file once.
    failures = 0;
    w = write(freed, 0, kRecords, failures);
    if (failures == 0 || w->PendingRecords() == 0) _exit(13);
    setrlimit(RLIMIT_FSIZE, &old);
    if (!w->Close()) _exit(14);
    delete w;
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  TDeviceSamples s;
  s.AddCurve();
  s.AddCurve();
  EXPECT_EQ(fs::file_size(full) % 16, 0u);  // no torn record
  ASSERT_TRUE(LoadSampleFile(full, s));
  EXPECT_EQ(s.Count(), 62u);
  for (size_t i = 0; i < s.Count(); ++i) ASSERT_EQ(s.Time(i), double(i));

  TDeviceSamples all;
  all.AddCurve();
  all.AddCurve();
  ASSERT_TRUE(LoadSampleFile(freed, all));
  ASSERT_EQ(all.Count(), size_t(kRecords));
  for (size_t i = 0; i < all.Count(); ++i) {
    ASSERT_EQ(all.Time(i), double(i));
    ASSERT_EQ(all.Value(1, i), -float(i));
  }
}

// A FIFO given as a sample file would block until someone opens its other end.
TEST(SampleFile, FifoIsRefusedAtOnce) {
  const std::string fifo = TempFile("pipe.kvsmp").string();
  fs::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::signal(SIGPIPE, SIG_IGN);
  for (bool writing : {false, true}) {
    std::string err;
    auto f = std::async(std::launch::async, [&] {
      if (writing) {
        TSampleFileWriter w;
        return w.Open(fifo, 1, 120, &err);
      }
      TDeviceSamples s;
      s.AddCurve();
      return LoadSampleFile(fifo, s, &err);
    });
    const bool returned = f.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    // Unblock a hanging open so that the test ends either way.
    for (int i = 0; i < 50 && f.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready; ++i) {
      int r = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK), w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (w >= 0) ::close(w);
      if (r >= 0) ::close(r);
    }
    const bool ok = f.get();
    EXPECT_TRUE(returned) << (writing ? "writer" : "loader") << " blocked on a FIFO";
    EXPECT_FALSE(ok);
    EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
  }
  fs::remove(fifo);
}
