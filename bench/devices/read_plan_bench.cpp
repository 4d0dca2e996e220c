// SPDX-License-Identifier: GPL-3.0-or-later
// The read plan of a full download, per family, against kelvanto-devsim over loopback
// TCP: the read requests the simulator logged against the minimal plan (maximal runs of
// consecutive registers, cut at 125) and against cutting at every repeated address too,
// as the download once did. Service-access requests are counted apart. Exit status 1
// when a family needs more than 1.1 times the minimal plan.
//
//   bench_read_plan            (kelvanto-devsim next to it, or in KV_BIN_DIR)
#include <QCoreApplication>

#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "base/ini_file.h"
#include "devices/device_family_registry.h"
#include "operations/identify.h"
#include "operations/read_settings.h"
#include "operations/service_access.h"
#include "tests/support/test_support.h"

namespace {

using namespace kv;

constexpr uint32_t kServicePassword = 20240917;
constexpr int kMaxReadCount = 125;

int CeilDiv(int a, int b) { return (a + b - 1) / b; }

// Requests for runs cut where `cut(previous, next)` says, each run cut at 125 registers.
template <class TCut>
int Plan(const std::multiset<int>& addresses, TCut cut) {
  int requests = 0, run = 0, previous = -2;
  for (int a : addresses) {
    if (previous < 0 || cut(previous, a)) {
      requests += CeilDiv(run, kMaxReadCount);
      run = 0;
    }
    if (a != previous || run == 0) ++run;
    previous = a;
  }
  return requests + CeilDiv(run, kMaxReadCount);
}

struct TFamilyCase {
  const char* Key;
  const char* Version;
  TDeviceType Family;
};

bool Measure(const TFamilyCase& c) {
  test::TDevSim sim;
  QString err;
  if (!sim.Start({"--tcp", "127.0.0.1:0", "--family", c.Key, "--version", c.Version, "--freeze", "--log",
                  sim.LogFile()},
                 1, &err)) {
    std::fprintf(stderr, "%s: %s\n", c.Key, qPrintable(err));
    return false;
  }
  TModbusConnectionHandler handler;
  handler.LoadFromIni(TIniFile());
  handler.SetModbusConnectionType(mctTCPIP);
  handler.SetTCPIPPort(sim.TcpPort());
  TDeviceLink link{handler};
  link.FTcp = true;
  link.FAddress = 0x7F000001u;
  link.FTcpPort = sim.TcpPort();
  link.Connect();
  IdentifyForTransfer(link, c.Family);
  const int afterIdentify = int(sim.Requests().size());
  if (c.Family == dtQVA) {
    TQVAServiceAccess access;
    access.OnAskPassword = [](int) -> std::optional<uint32_t> { return kServicePassword; };
    if (access.Obtain(link) != TQVAServiceAccess::sarGranted) {
      std::fprintf(stderr, "%s: no service access\n", c.Key);
      return false;
    }
  }
  const int beforeDownload = int(sim.Requests().size());

  std::unique_ptr<TDeviceProperties> props = CreateFamilyProperties(c.Family);
  props->SetMBHandler(&handler);
  std::multiset<int> addresses;
  for (int label : props->ParamHandler()->DownloadSelection()) addresses.insert(props->Params()->Items(label)->FAddr);
  props->ParamHandler()->DownloadDeviceParameters();
  WaitOrFail(*props->ParamHandler(), link, QStringLiteral("reading the parameters"), 120000);
  int sent = 0;
  for (const QString& r : sim.Requests().mid(beforeDownload))
    if (r.contains(QLatin1String("fc=3 "))) ++sent;

  const int minimal = Plan(addresses, [](int p, int a) { return a > p + 1; });
  const int cutAtRepeats = Plan(addresses, [](int p, int a) { return a != p + 1; });
  const std::set<int> registers(addresses.begin(), addresses.end());
  const double ratio = double(sent) / minimal;
  std::printf("%-7s %-6s rows %4d registers %4d  sent %3d  minimal %3d  cut-at-repeats %3d  access %d  ratio %.2f\n",
              c.Key, c.Version, int(addresses.size()), int(registers.size()), sent, minimal, cutAtRepeats,
              beforeDownload - afterIdentify, ratio);
  return ratio <= 1.1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  qputenv("KELVANTO_DEVSIM_SERVICE_PASSWORD", QByteArray::number(kServicePassword));
  bool ok = true;
  for (const TFamilyCase& c : {TFamilyCase{"rdc210", "2.05", dtRDC210}, TFamilyCase{"rdc260", "2.05", dtRDC260},
                               TFamilyCase{"qva", "14.00", dtQVA}, TFamilyCase{"qva", "15.21", dtQVA}})
    try {
      ok = Measure(c) && ok;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", c.Key, e.what());
      ok = false;
    }
  return ok ? 0 : 1;
}
