// SPDX-License-Identifier: GPL-3.0-or-later
// Grouped reads over loopback TCP: 400 items in 20 runs of 20 registers, through the
// item handler and its transaction thread, against a bare loop of the same 20 reads
// on one libmodbus context. Both talk to the simulator's server in this process.
#include <benchmark/benchmark.h>
#include <modbus/modbus.h>

#include <QCoreApplication>

#include <cstdio>

#include "model/modbus_item_list.h"
#include "model/process_state.h"
#include "modbus/modbus_connection_handler.h"
#include "modbus/modbus_item_handler.h"
#include "modbus/transaction_wait.h"
#include "sim/modbus_server.h"

namespace {

constexpr int Runs = 20;
constexpr int RunLength = 20;
// Set by main to the port the in-process server listens on, before any benchmark runs; every
// benchmark connects to it.
int GPort = 0;

// Runs start 100 registers apart, so run 0 covers 1000 to 1019 and run 19 covers 2900 to 2919; the
// gap of 80 unmapped registers between runs keeps two runs from being merged into one read.
uint16_t RunStart(int run) { return static_cast<uint16_t>(1000 + run * 100); }

void BM_ItemHandlerGroupedRead(benchmark::State& state) {
  using namespace kv;
  TModbusItemList list;
  TLabelList labels;
  for (int r = 0; r < Runs; ++r)
    for (int i = 0; i < RunLength; ++i) {
      // Items are named I0 to I399 and get consecutive addresses inside each run.
      list.AddItem({.WPXLabel = QStringLiteral("I%1").arg(list.Count()),
                    .Max = 65535,
                    .ModbusAddress = uint16_t(RunStart(r) + i)});
      // The label is the item's index in the list, so labels holds 0 to 399 in address order.
      labels.push_back(list.Count() - 1);
    }
  TModbusConnectionHandler link;
  link.SetModbusConnectionType(mctTCPIP);
  link.SetHost(QStringLiteral("127.0.0.1"));
  link.SetTCPIPPort(static_cast<quint16>(GPort));
  link.CheckConnection();
  TModbusItemHandler handler(&list, nullptr, &link);
  for (auto _ : state) {
    handler.ReadValuesFromDevice(labels);
    // Each iteration queues the reads of all 400 items and waits until the transaction thread has
    // finished them; a timeout or an item error marks the benchmark as failed.
    if (!WaitForTransactionsToFinish(handler) || handler.HasErrors()) state.SkipWithError("read failed");
  }
  // Reports how many read groups the handler formed for the 400 items; with 20 separated runs of
  // 20 registers this is the request count to compare with the 20 reads of the bare loop.
  state.counters["requests"] = static_cast<double>(handler.ReadGroupList().size());
}
BENCHMARK(BM_ItemHandlerGroupedRead)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();

void BM_BareLibmodbusLoop(benchmark::State& state) {
  modbus_t* ctx = modbus_new_tcp("127.0.0.1", GPort);
  modbus_set_slave(ctx, 255);
  if (modbus_connect(ctx) != 0) {
    state.SkipWithError("no connection");
    modbus_free(ctx);
    return;
  }
  uint16_t values[RunLength];
  for (auto _ : state) {
    for (int r = 0; r < Runs; ++r)
      if (modbus_read_registers(ctx, RunStart(r), RunLength, values) != RunLength) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(values);
  }
  modbus_close(ctx);
  modbus_free(ctx);
}
BENCHMARK(BM_BareLibmodbusLoop)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  kv::SetCurrentDeviceVersion(1, 0);
  kv::sim::TModbusSimServer server;
  kv::sim::TRegisterBank bank;
  // Each run's 20 registers are mapped with the value 7, for example 1300 to 1319 for run 3; the
  // registers between runs stay unmapped.
  for (int r = 0; r < Runs; ++r) bank.Map(RunStart(r), static_cast<uint16_t>(RunStart(r) + RunLength - 1), 7);
  server.AddDevice(1, bank);
  std::string error;
  // Port 0 lets the system pick a free port; StartTcp returns the chosen port, or a negative value
  // with the reason in error.
  GPort = server.StartTcp("127.0.0.1", 0, error);
  if (GPort < 0) {
    std::fprintf(stderr, "bench_modbus: %s\n", error.c_str());
    return 1;
  }
  // The benchmarks run only after the server is listening, because each one reads GPort when it
  // starts.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  server.Stop();
  return 0;
}
namespace {
void BM_LinkOnly(benchmark::State& state) {
  using namespace kv;
  TModbusConnectionHandler link;
  link.SetModbusConnectionType(mctTCPIP);
  link.SetTCPIPPort(static_cast<quint16>(GPort));
  link.CheckConnection();
  // The argument is the number of runs read per iteration: 1 or 20, as registered below.
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // All n reads are queued without a result buffer, and the wait covers them together, so the
    // time measured is the link's throughput with no item handler in the path.
    for (int r = 0; r < n; ++r) link.ReadHoldingRegisters(RunStart(r), RunLength, nullptr);
    WaitForTransactionsToFinish(link);
  }
}
BENCHMARK(BM_LinkOnly)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();
}
