// SPDX-License-Identifier: GPL-3.0-or-later
// Hot paths of recording: loading a week-long recording, appending a row, exporting.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "acquisition/data_acquisition_device.h"
#include "acquisition/export_data_options.h"
#include "acquisition/sample_file.h"

namespace {

constexpr int kRows = 1000000;
constexpr int kCurves = 20;

QTemporaryDir& Dir() {
  static QTemporaryDir dir;
  return dir;
}

// 1,000,000 records of 20 curves: 88 MB, made once.
const std::string& RecordingFile() {
  static const std::string name = [] {
    const std::string n = Dir().filePath("bench. 00.kvsmp").toStdString();
    kv::TSampleFileWriter w;
    w.Open(n, kCurves, 120);
    float v[kCurves];
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kCurves; ++c) v[c] = float(std::sin(r * 0.001 + c));
      w.WriteRecord(45000.0 + r / 86400.0, v);
    }
    w.Close();
    return n;
  }();
  return name;
}

void BM_LoadRecordingIntoStore(benchmark::State& state) {
  const std::string& file = RecordingFile();
  for (auto _ : state) {
    kv::TDeviceSamples s;
    for (int c = 0; c < kCurves; ++c) s.AddCurve();
    size_t n = 0;
    kv::LoadSampleFile(file, s, nullptr, &n);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kRows * (8 + 4 * kCurves));
}
BENCHMARK(BM_LoadRecordingIntoStore)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes read raw into one buffer: the floor for the load above.
void BM_ReadRecordingRaw(benchmark::State& state) {
  const std::string& file = RecordingFile();
  std::vector<char> buf(size_t(kRows) * (8 + 4 * kCurves));
  for (auto _ : state) {
    int fd = ::open(file.c_str(), O_RDONLY);
    size_t got = 0;
    ssize_t r;
    while ((r = ::read(fd, buf.data() + got, buf.size() - got)) > 0) got += size_t(r);
    ::close(fd);
    benchmark::DoNotOptimize(buf.data());
    benchmark::DoNotOptimize(got);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buf.size()));
}
BENCHMARK(BM_ReadRecordingRaw)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes read in 256 KB pieces into one cache-sized buffer: the kernel's copy out
// of the page cache alone, without the 88 MB of writes to memory that the one-buffer read
// above pays. A stricter floor for the load (which must also write every byte once).
void BM_ReadRecordingRawPieces(benchmark::State& state) {
  const std::string& file = RecordingFile();
  std::vector<char> buf(size_t(1) << 18);
  for (auto _ : state) {
    int fd = ::open(file.c_str(), O_RDONLY);
    size_t got = 0;
    ssize_t r;
    while ((r = ::read(fd, buf.data(), buf.size())) > 0) got += size_t(r);
    ::close(fd);
    benchmark::DoNotOptimize(buf.data());
    benchmark::DoNotOptimize(got);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kRows * (8 + 4 * kCurves));
}
BENCHMARK(BM_ReadRecordingRawPieces)->Unit(benchmark::kMillisecond)->UseRealTime();

// One row of 50 curves into the store.
void BM_AppendRow50(benchmark::State& state) {
  kv::TDeviceSamples s;
  for (int c = 0; c < 50; ++c) s.AddCurve();
  float v[50] = {};
  double t = 45000;
  for (auto _ : state) {
    v[0] = float(t);
    s.AppendRow(t, v);
    t += 1.0 / 86400;
    if (s.Count() >= 2000000) {
      state.PauseTiming();
      s.Clear();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_AppendRow50);

// A full sample of a device of 50 curves while recording to its file.
void BM_DeviceNewTime50Recording(benchmark::State& state) {
  kv::TDataAcquisitionDevice d(1, "A", 0);
  for (int c = 0; c < 50; ++c) d.AddItem(nullptr);
  d.Start(true, Dir().filePath("newtime. 00.kvsmp"), 120);
  double t = 45000;
  for (auto _ : state) {
    d.NewTime(false, QString(), t);
    t += 1.0 / 86400;
  }
  d.Stop();
}
BENCHMARK(BM_DeviceNewTime50Recording);

void BM_ExportCsv(benchmark::State& state) {
  kv::TDataAcquisitionDeviceList list;
  kv::TDataAcquisitionDevice* d = list.Add(1, "A", 0);
  for (int c = 0; c < kCurves; ++c) d->AddItem(nullptr)->SetNumDecimals(2);
  d->LoadFile(QString::fromStdString(RecordingFile()));
  kv::TExportDataOptions o;
  o.TimeFormat = kv::TAcqExportTimeFormat(state.range(0));
  o.FromDateTime = d->Samples().Time(0);
  o.ToDateTime = d->Samples().LastTime();
  const QString out = Dir().filePath("export.csv");
  for (auto _ : state) {
    QString err;
    if (!kv::ExportDataToText(list, o, out, &err)) state.SkipWithError(err.toStdString().c_str());
  }
}
// Memory of a loaded recording of 1,000,000 rows x 20 curves above the empty device list:
// resident set growth, reported as counters (MB).
size_t ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
}

void BM_RecordingMemory(benchmark::State& state) {
  const std::string& file = RecordingFile();
  for (auto _ : state) {
    kv::ReleaseKeptSampleMemory();  // what the loads before left for reuse
    const size_t before = ResidentBytes();
    kv::TDataAcquisitionDeviceList list;
    kv::TDataAcquisitionDevice* d = list.Add(1, "A", 0);
    for (int c = 0; c < kCurves; ++c) d->AddItem(nullptr);
    d->LoadFile(QString::fromStdString(file));
    const size_t after = ResidentBytes();
    state.counters["rss_growth_MB"] = double(after - before) / (1 << 20);
    state.counters["store_MB"] = double(d->Samples().MemoryBytes()) / (1 << 20);
  }
}
BENCHMARK(BM_RecordingMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK(BM_ExportCsv)->Arg(kv::etfDefault)->Arg(kv::etfSeconds)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
