// SPDX-License-Identifier: GPL-3.0-or-later
// A full RS-485 bus of RDC260 controllers: building 125 device descriptions and
// evaluating the visibility of every row of each once, as opening a multi-device
// configuration does.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "devices/rdc210/rdc210_properties.h"
#include "model/process_state.h"

static void BM_Build125Rdc260AndEvaluateVisibility(benchmark::State& state) {
  kv::SetCurrentDeviceVersion(2, 5);
  kv::SetOffline(false);
  for (auto _ : state) {
    std::vector<std::unique_ptr<kv::TDeviceProperties>> bus;
    bus.reserve(125);
    int visible = 0;
    for (int i = 0; i < 125; ++i) {
      bus.push_back(kv::TDeviceProperties::Create<kv::TRDC260Properties>());
      kv::TModbusParameterList* params = bus.back()->Params();
      for (int label = 0; label < params->Count(); ++label) visible += params->Items(label)->Visible(params, true);
    }
    benchmark::DoNotOptimize(visible);
  }
}
BENCHMARK(BM_Build125Rdc260AndEvaluateVisibility)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
