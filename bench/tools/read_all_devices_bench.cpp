// SPDX-License-Identifier: GPL-3.0-or-later
// Reads all settings of 30 simulated RDC210s (IDs 1 to 30) on one RTU line, one device
// after the other as the main window's "Read settings from all" does: connect to the
// ID, identify, read. Reports the wall time and the requests sent, against the fewest
// requests that fetch the same registers (each device's registers merged into runs of
// at most 125).
//
// The line is a socat pseudo-terminal pair (memory speed) unless KV_SLOWLINE names a
// relay script that passes bytes at a real baud rate ("SCRIPT --baud 38400 --links DIR"
// printing "ready" once DIR/a and DIR/b exist).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QSet>

#include <cstdio>

#include "base/ini_file.h"
#include "devices/device_family_registry.h"
#include "modbus/modbus_connection_handler.h"
#include "operations/device_link.h"
#include "operations/identify.h"
#include "operations/read_settings.h"
#include "tests/support/test_support.h"

namespace {

using namespace kv;

constexpr int kDevices = 30;

// The fewest requests that read the same registers: per device and function, the
// distinct addresses merged into runs of consecutive registers of at most 125.
int MinimalRequests(const QStringList& requests) {
  QMap<QString, QSet<int>> registers;
  for (const QString& r : requests) {
    const QStringList p = r.split(' ');
    if (p.size() < 4 || (p[1] != "fc=3" && p[1] != "fc=4")) continue;
    const int start = p[2].mid(6).toInt();
    const int count = p[3].mid(6).toInt();
    for (int a = start; a < start + count; ++a) registers[p[0] + p[1]].insert(a);
  }
  int total = 0;
  for (const QSet<int>& set : registers) {
    QList<int> sorted = set.values();
    std::sort(sorted.begin(), sorted.end());
    int runStart = -1, prev = -2;
    for (int a : sorted) {
      if (a != prev + 1 || a - runStart >= 125) {
        ++total;
        runStart = a;
      }
      prev = a;
    }
  }
  return total;
}

// Seconds the requests and replies of the log occupy a 38400 baud line (11 bits per
// character): what a real bus adds to the memory-speed figure at the least.
double LineSeconds(const QStringList& requests) {
  double chars = 0;
  for (const QString& r : requests) {
    const QStringList p = r.split(' ');
    if (p.size() < 4) continue;
    const int count = p[3].mid(6).toInt();
    // Request: id, function, start, count, CRC; reply: id, function, byte count, data, CRC.
    chars += (p[1] == "fc=3" || p[1] == "fc=4") ? 8 + 5 + 2 * count : 8 + 2 * count + 8;
  }
  return chars * 11 / 38400.0;
}

void BM_ReadAllDevicesOnOneLine(benchmark::State& state) {
  test::TTempDir dir;
  test::TChildProcess relay;
  test::TPtyPair pair;
  QString a, b;
  const QString script = qEnvironmentVariable("KV_SLOWLINE");
  QString error;
  if (!script.isEmpty()) {
    if (!relay.Start(QStringLiteral("/usr/bin/python3"), {script, "--baud", "38400", "--links", dir.Path()}, &error) ||
        !relay.WaitForLines("ready", 1, 10000, nullptr)) {
      state.SkipWithError("the slow line did not start");
      return;
    }
    a = dir.File("a");
    b = dir.File("b");
  } else {
    if (!pair.Start(&error)) {
      state.SkipWithError("socat did not start");
      return;
    }
    a = pair.A();
    b = pair.B();
  }
  QStringList ids;
  for (int i = 1; i <= kDevices; ++i) ids << QString::number(i);
  test::TDevSim sim;
  if (!sim.Start({"--family", "rdc210", "--version", "2.05", "--freeze", "--id", ids.join(','), "--serial", a,
                  "--parity", "N", "--log", sim.LogFile()},
                 1, &error)) {
    state.SkipWithError("the simulator did not start");
    return;
  }
  TModbusConnectionHandler handler;
  handler.LoadFromIni(TIniFile());
  handler.SetModbusConnectionType(mctRS485);
  handler.SetSerialPort(b);
  handler.SetParity(0);
  handler.SetSendTimeout(1000);
  handler.SetReceiveTimeout(1000);
  TDeviceLink link{handler};
  link.FSerialPort = b;
  link.FTimeoutMs = 1000;
  std::vector<std::unique_ptr<TDeviceProperties>> devices;
  for (int i = 0; i < kDevices; ++i) devices.push_back(CreateFamilyProperties(dtRDC210));
  double requests = 0, minimal = 0, line = 0;
  for (auto _ : state) {
    sim.ClearLog();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kDevices; ++i) {
      if (!link.ConnectTo(quint32(i + 1))) {
        state.SkipWithError("no connection");
        return;
      }
      try {
        IdentifyForTransfer(link, dtRDC210);
        ReadSettings(*devices[size_t(i)], link);
      } catch (const EOperationError& e) {
        state.SkipWithError(e.what());
        return;
      }
    }
    state.SetIterationTime(t.nsecsElapsed() / 1e9);
    const QStringList log = sim.Requests();
    requests = log.size();
    minimal = MinimalRequests(log);
    line = LineSeconds(log);
    // KV_BENCH_TRACE=1: the requests of the first device, to see where the plan spends them.
    if (qEnvironmentVariableIsSet("KV_BENCH_TRACE"))
      for (const QString& r : log)
        if (r.startsWith("id=1 ")) std::fprintf(stderr, "%s\n", qPrintable(r));
  }
  handler.SetConnected(false);
  state.counters["requests"] = requests;
  state.counters["minimal"] = minimal;
  state.counters["per_device"] = requests / kDevices;
  state.counters["line_s_38400"] = line;
}
BENCHMARK(BM_ReadAllDevicesOnOneLine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
