// SPDX-License-Identifier: GPL-3.0-or-later
// Redrawing a plot of three curves of a million samples each, drawn from the store.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <qcustomplot.h>

#include <cmath>
#include <cstdlib>

#include "acquisition/plot_axis.h"
#include "acquisition/sample_store.h"
#include "acquisition/ui/plots/device_samples_graph.h"

namespace {

constexpr int kRows = 1000000;

const kv::TDeviceSamples& Samples() {
  static const kv::TDeviceSamples s = [] {
    kv::TDeviceSamples d;
    for (int c = 0; c < 3; ++c) d.AddCurve();
    for (int r = 0; r < kRows; ++r) {
      const float v[3] = {float(std::sin(r * 0.001)), float(std::cos(r * 0.0007) * 50), float((r % 5000) * 0.01)};
      d.AppendRow(45000.0 + r / 86400.0, v);
    }
    return d;
  }();
  return s;
}

void BM_RedrawPlot3x1M(benchmark::State& state) {
  const kv::TDeviceSamples& s = Samples();
  QCustomPlot plot;
  plot.resize(1600, 800);
  plot.show();  // the plot takes its size when shown
  QApplication::processEvents();
  for (int c = 0; c < 3; ++c) {
    QCPAxis* axis = c == 0 ? plot.yAxis : plot.axisRect()->addAxis(QCPAxis::atLeft);
    auto* g = new kv::TDeviceSamplesGraph(plot.xAxis, axis, &s, c);
    g->setPen(QPen(Qt::blue, std::getenv("KV_PENW") ? std::atoi(std::getenv("KV_PENW")) : 2));
    const kv::TMinMax m = s.MinMax(c);
    axis->setRange(m.Min, m.Max);
  }
  // The whole recording in view: every sample is visited on each redraw.
  plot.xAxis->setRange(kv::DaysToAxisSeconds(s.Time(0)), kv::DaysToAxisSeconds(s.LastTime()));
  plot.replot(QCustomPlot::rpImmediateRefresh);  // fonts and layout are set up once
  size_t points = 0;
  for (auto _ : state) {
    plot.replot(QCustomPlot::rpImmediateRefresh);
    points = static_cast<kv::TDeviceSamplesGraph*>(plot.plottable(0))->LastPointCount();
  }
  state.counters["points_drawn"] = double(points);
  state.SetItemsProcessed(int64_t(state.iterations()) * 3 * kRows);
}
BENCHMARK(BM_RedrawPlot3x1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
