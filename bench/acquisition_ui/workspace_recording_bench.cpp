// SPDX-License-Identifier: GPL-3.0-or-later
// Recording 50 curves of 10 devices on the simulator every 100 ms with the workspace shown
// (all curves in one plot, all values in one table): the lateness of a 10 ms timer on the
// UI thread tells how responsive the window stays. Run with KV_BIN_DIR set to the folder
// of kelvanto-devsim (QT_QPA_PLATFORM=offscreen without a display).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QTimer>

#include <algorithm>
#include <vector>

#include "acquisition/ui/data_acquisition_grid.h"
#include "acquisition/ui/frame_data_acquisition.h"
#include "acquisition/ui/plots/data_acquisition_plot_list.h"
#include "devices/device_properties_list.h"
#include "model/process_state.h"
#include "tests/devices/test_family.h"
#include "tests/support/test_support.h"

namespace {

using namespace kv;

void BM_RecordingUiLatency(benchmark::State& state) {
  SetCurrentDeviceVersion(1, 0);
  test::TDevSim sim;
  QString err;
  if (!sim.StartTcp("100 1\n101 25\n102 30\n103 1\n104 0\n105 0\n106 0\n107 7\n", {}, &err)) {
    state.SkipWithError(err.toStdString().c_str());
    return;
  }
  TModbusConnectionHandler link;
  link.SetModbusConnectionType(mctTCPIP);
  link.SetTCPIPPort(sim.TcpPort());
  link.SetServerAddress(0x7F000001);
  TDevicePropertiesList devices(
      dtQVA, [](TDevicePropertiesList*, TDeviceType) { return TDeviceProperties::Create<test::TTestProperties>(); });
  for (int i = 0; i < 10; ++i) {
    devices.AddDevice()->SetMBHandler(&link);
    devices[i]->FDeviceAddress = uint32_t(i + 1);
  }
  TWorkspaceConnection conn;
  conn.Acq.Link = &link;
  conn.Connected = [] { return true; };
  TDataAcquisitionDeviceList acq;
  TDataAcquisitionDlg dlg;
  TFrameDataAcquisition* f = dlg.Frame();
  QStringList errors;
  f->FOnError = [&errors](const QString& e) { errors << e; };
  f->FOnAsk = [](const QString&) { return true; };
  f->FOnFileDialog = [](const QString&, const QString&, const QString&, const QString&, bool) { return QString(); };
  f->SetMinSampleTime(100);
  f->SetupDataAcq(&conn, &acq, nullptr, nullptr, &devices);
  f->GBAutoStore->setChecked(false);

  // Five parameters of every device: 50 curves, all in one plot and one table.
  std::vector<TSelectionPage> pages;
  for (int i = 0; i < devices.Count(); ++i)
    pages.push_back(BuildSelectionPage(devices[i], i, QStringLiteral("Device %1").arg(i + 1), nullptr, {}));
  for (auto& p : pages) {
    int n = 0;
    for (auto& g : p.Groups)
      for (auto& e : g.Entries)
        if (g.Kind == sgkParameters && n < 5) {
          e.Checked = true;
          ++n;
        }
  }
  ApplySelection(pages, acq);
  TPlotDoc plot;
  plot.Title = QStringLiteral("All");
  auto* table = f->Document().FGrids.Add(QStringLiteral("All"));
  for (int d = 0; d < acq.Count(); ++d)
    for (int k = 0; k < acq.Items(d)->Count(); ++k) {
      TPlotItemDoc it;
      it.DeviceIdx = d;
      it.ItemIdx = k;
      it.DataItem = acq.Items(d)->Items(k);
      plot.Items.push_back(it);
      table->AddGridItem(d, k);
    }
  f->PlotHandler->SetPlotDocs({plot});
  f->GridHandler->RebuildFrames();
  dlg.resize(1280, 800);
  dlg.show();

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

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
