// SPDX-License-Identifier: GPL-3.0-or-later
// Recording 50 curves of 10 devices on the simulator every 100 ms with the workspace shown
// (all curves in one plot, all values in one table): the lateness of a 10 ms timer on the
// UI thread tells how responsive the window stays. And opening a big recording until its
// plot is drawn. Run with KV_BIN_DIR set to the folder
// of kelvanto-devsim (QT_QPA_PLATFORM=offscreen without a display).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <vector>

#include "acquisition/sample_file.h"
#include "base/allocator.h"
#include "acquisition/ui/data_acquisition_grid.h"
#include "acquisition/ui/frame_data_acquisition.h"
#include "acquisition/ui/plots/chart.h"
#include "acquisition/ui/plots/data_acquisition_plot_item.h"
#include "acquisition/ui/plots/data_acquisition_plot_list.h"
#include "devices/device_properties_list.h"
#include "model/process_state.h"
#include "tests/devices/test_family.h"
#include "tests/support/test_support.h"

namespace {

using namespace kv;

// The workspace on the simulator with `deviceCount` devices of five parameters each, all
// curves in one plot and all values in one table, shown at 1280 x 800.
struct TBenchWorkspace {
  test::TDevSim Sim;
  TModbusConnectionHandler Link;
  TDevicePropertiesList Devices{
      dtQVA, [](TDevicePropertiesList*, TDeviceType) { return TDeviceProperties::Create<test::TTestProperties>(); }};
  TWorkspaceConnection Conn;
  TDataAcquisitionDeviceList Acq;
  TDataAcquisitionDlg Dlg;
  TFrameDataAcquisition* F = Dlg.Frame();
  QStringList Errors;
  QString FileToOpen;  // what the file dialog answers

  bool SetUp(int deviceCount, benchmark::State& state) {
    SetCurrentDeviceVersion(1, 0);
    QString err;
    if (!Sim.StartTcp("100 1\n101 25\n102 30\n103 1\n104 0\n105 0\n106 0\n107 7\n", {}, &err)) {
      state.SkipWithError(err.toStdString().c_str());
      return false;
    }
    Link.SetModbusConnectionType(mctTCPIP);
    Link.SetTCPIPPort(Sim.TcpPort());
    Link.SetServerAddress(0x7F000001);
    for (int i = 0; i < deviceCount; ++i) {
      Devices.AddDevice()->SetMBHandler(&Link);
      Devices[i]->FDeviceAddress = uint32_t(i + 1);
    }
    Conn.Acq.Link = &Link;
    Conn.Connected = [] { return true; };
    F->FOnError = [this](const QString& e) { Errors << e; };
    F->FOnAsk = [](const QString&) { return true; };
    F->FOnFileDialog = [this](const QString&, const QString&, const QString&, const QString&, bool) {
      return FileToOpen;
    };
    F->SetMinSampleTime(100);
    F->SetupDataAcq(&Conn, &Acq, nullptr, nullptr, &Devices);
    F->GBAutoStore->setChecked(false);

    std::vector<TSelectionPage> pages;
    for (int i = 0; i < Devices.Count(); ++i)
      pages.push_back(BuildSelectionPage(Devices[i], i, QStringLiteral("Device %1").arg(i + 1), nullptr, {}));
    for (auto& p : pages) {
      int n = 0;
      for (auto& g : p.Groups)
        for (auto& e : g.Entries)
          if (g.Kind == sgkParameters && n < 5) {
            e.Checked = true;
            ++n;
          }
    }
    ApplySelection(pages, Acq);
    TPlotDoc plot;
    plot.Title = QStringLiteral("All");
    auto* table = F->Document().FGrids.Add(QStringLiteral("All"));
    for (int d = 0; d < Acq.Count(); ++d)
      for (int k = 0; k < Acq.Items(d)->Count(); ++k) {
        TPlotItemDoc it;
        it.DeviceIdx = d;
        it.ItemIdx = k;
        it.DataItem = Acq.Items(d)->Items(k);
        plot.Items.push_back(it);
        table->AddGridItem(d, k);
      }
    F->PlotHandler->SetPlotDocs({plot});
    F->GridHandler->RebuildFrames();
    Dlg.resize(1280, 800);
    Dlg.show();
    return true;
  }
};

void BM_RecordingUiLatency(benchmark::State& state) {
  TBenchWorkspace w;
  if (!w.SetUp(10, state)) return;
  TFrameDataAcquisition* f = w.F;
  TDataAcquisitionDeviceList& acq = w.Acq;
  QStringList& errors = w.Errors;

  for (auto _ : state) {
    if (!f->StartAcq()) {
      state.SkipWithError("the recording did not start");
      return;
    }
    std::vector<double> late;
    QElapsedTimer clock;
    clock.start();
    qint64 expected = 10;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      late.push_back(double(std::max<qint64>(0, clock.elapsed() - expected)));
      expected = clock.elapsed() + 10;
    });
    tick.start(10);
    test::PumpUntil([] { return false; }, int(state.range(0)));
    tick.stop();
    const size_t rows = acq.Items(0)->Samples().Count();
    f->StopAcq(false);
    std::sort(late.begin(), late.end());
    const double p99 = late.empty() ? 0 : late[std::min(late.size() - 1, size_t(double(late.size()) * 0.99))];
    state.counters["p99_late_ms"] = p99;
    state.counters["max_late_ms"] = late.empty() ? 0 : late.back();
    state.counters["rows_per_device"] = double(rows);
    state.counters["curves"] = 50;
    if (!errors.isEmpty()) state.SkipWithError(errors.join(QLatin1Char('\n')).toStdString().c_str());
  }
}
BENCHMARK(BM_RecordingUiLatency)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Opening a recording of 1,000,000 rows of 20 curves (four devices of five) in the
// workspace until its plot has been drawn, against reading the same page-cached bytes
// into a buffer of their size that is already there. The recording is made by the
// workspace itself (a short one, stored), then its sample files are replaced by a million
// rows each; it is opened nine times, one after the other as an engineer looks through
// recordings, and the medians are reported, with the first open on its own.
void BM_OpenRecordingUntilPlotShown(benchmark::State& state) {
  constexpr int kRows = 1000000;
  TBenchWorkspace w;
  if (!w.SetUp(4, state)) return;
  QTemporaryDir folder;
  w.F->GBAutoStore->setChecked(true);
  w.F->EdAutoStoreFolder->setText(folder.path());
  w.F->EdProjectName->setText(QStringLiteral("Bench"));
  if (!w.F->StartAcq()) {
    state.SkipWithError("the recording did not start");
    return;
  }
  test::PumpUntil([] { return false; }, 1500);
  w.F->StopAcq(false);
  const QStringList descriptions = QDir(folder.path()).entryList({QStringLiteral("*.kvacq")});
  const QStringList samples = QDir(folder.path()).entryList({QStringLiteral("*.kvsmp")}, QDir::Files, QDir::Name);
  if (descriptions.size() != 1 || samples.size() != w.Acq.Count()) {
    state.SkipWithError("the short recording left other files than expected");
    return;
  }
  qint64 bytes = 0;
  for (int d = 0; d < samples.size(); ++d) {
    const int curves = w.Acq.Items(d)->Count();
    TSampleFileWriter out;
    const std::string name = QDir(folder.path()).filePath(samples[d]).toStdString();
    out.Open(name, curves, 4096);
    std::vector<float> v(size_t(curves), 0.0f);
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < curves; ++c) v[size_t(c)] = float(std::sin(r * 0.0005 + c) * (10 + c));
      out.WriteRecord(46000.0 + r / 86400.0, v.data());
    }
    out.Close();
    bytes += qint64(kRows) * qint64(8 + 4 * curves);
  }
  w.FileToOpen = QDir(folder.path()).filePath(descriptions.front());

  // The reference: the same page-cached bytes read into one buffer of their size (as the
  // store's own benchmark does).
  std::vector<char> buffer(static_cast<size_t>(bytes));
  auto rawRead = [&] {
    qint64 n = 0;
    for (const QString& s : samples) {
      const int fd = ::open(QFile::encodeName(QDir(folder.path()).filePath(s)).constData(), O_RDONLY);
      for (ssize_t got; (got = ::read(fd, buffer.data() + n, size_t(bytes - n))) > 0;) n += got;
      ::close(fd);
    }
    return n;
  };
  // On disk before the clock runs: the system writing 112 MB back in the background
  // would share the processors with the runs.
  for (const QString& s : samples) {
    const int fd = ::open(QFile::encodeName(QDir(folder.path()).filePath(s)).constData(), O_RDONLY);
    ::fsync(fd);
    ::close(fd);
  }
  rawRead();  // in the page cache for both
  // The plot is shown when its chart has painted a drawing made after the open: layouts
  // and the queued drawing run first, as in the program's event loop.
  struct TPaintCounter : QObject {
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++Paints;
      return false;
    }
  } painted;
  std::vector<double> open, raw;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    w.F->OpenFile();
    TChart* chart = w.F->PlotHandler->CurrentPlot() ? w.F->PlotHandler->CurrentPlot()->Chart() : nullptr;
    if (!chart) {
      state.SkipWithError("the recording showed no plot");
      return;
    }
    chart->installEventFilter(&painted);
    painted.Paints = 0;
    while (painted.Paints == 0 || chart->ReplotDue()) QApplication::processEvents();
    open.push_back(double(t.nsecsElapsed()) / 1e6);
    t.restart();
    benchmark::DoNotOptimize(rawRead());
    raw.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  // Medians: a shared machine now and then stalls one run of either.
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  const double openMs = median(open), rawMs = median(raw);
  state.counters["open_ms"] = openMs;
  // The first open of the process takes all its memory fresh from the system; the later
  // ones find the last recording's memory and plot to use again.
  state.counters["first_open_ms"] = open.empty() ? 0 : open.front();
  state.counters["raw_read_ms"] = rawMs;
  state.counters["ratio"] = rawMs > 0 ? openMs / rawMs : 0;
  state.counters["rows"] = double(w.Acq.Count() ? w.Acq.Items(0)->Samples().Count() : 0);
  state.counters["MB"] = double(bytes) / 1e6;
  if (!w.Errors.isEmpty()) state.SkipWithError(w.Errors.join(QLatin1Char('\n')).toStdString().c_str());
}
BENCHMARK(BM_OpenRecordingUntilPlotShown)->Iterations(9)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  kv::TuneAllocatorForDesktop();  // as the program does
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
