// SPDX-License-Identifier: GPL-3.0-or-later
// The download reads each register once: a full read of a QVA, whose read-out twins sit
// on the registers of their main rows, sends exactly the maximal runs of consecutive
// registers (cut at 125), and every row on a shared register gets the same word.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>

#include "base/ini_file.h"
#include "devices/device_family_registry.h"
#include "operations/identify.h"
#include "operations/read_settings.h"
#include "operations/service_access.h"
#include "tests/support/test_support.h"

namespace kv {
namespace {

constexpr uint32_t kServicePassword = 20240917;
constexpr int kSentinel = -12345;

// The fewest read requests that fetch these registers.
int MinimalPlan(const std::set<int>& registers) {
  int requests = 0, run = 0, previous = -2;
  for (int r : registers) {
    if (r != previous + 1 || run == 125) {
      ++requests;
      run = 0;
    }
    ++run;
    previous = r;
  }
  return requests;
}

TEST(ReadPlan, QvaFullReadSendsTheMinimalPlanAndFillsTheTwins) {
  qputenv("KELVANTO_DEVSIM_SERVICE_PASSWORD", QByteArray::number(kServicePassword));
  test::TDevSim sim;
  QString err;
  ASSERT_TRUE(sim.Start({"--tcp", "127.0.0.1:0", "--family", "qva", "--version", "15.21", "--freeze", "--log",
                         sim.LogFile()},
                        1, &err))
      << err.toStdString();
  TModbusConnectionHandler handler;
  handler.LoadFromIni(TIniFile());
  handler.SetModbusConnectionType(mctTCPIP);
  handler.SetTCPIPPort(sim.TcpPort());
  TDeviceLink link{handler};
  link.FTcp = true;
  link.FAddress = 0x7F000001u;
  link.FTcpPort = sim.TcpPort();
  link.Connect();

  const TDeviceIdentity id = IdentifyForTransfer(link, dtQVA);
  ASSERT_EQ(id.Family, dtQVA);
  const int afterIdentify = int(sim.Requests().size());
  TQVAServiceAccess access;
  access.OnAskPassword = [](int) -> std::optional<uint32_t> { return kServicePassword; };
  ASSERT_EQ(access.Obtain(link), TQVAServiceAccess::sarGranted);
  const int accessRequests = int(sim.Requests().size()) - afterIdentify;

  std::unique_ptr<TDeviceProperties> props = CreateFamilyProperties(dtQVA);
  props->SetMBHandler(&handler);
  TModbusParameterList* params = props->Params();
  const TLabelList selection = props->ParamHandler()->DownloadSelection();
  std::set<int> registers;
  std::map<int, int> rowsOnRegister;
  for (int label : selection) {
    TModbusItem* it = params->Items(label);
    registers.insert(it->FAddr);
    ++rowsOnRegister[it->FAddr];
    it->FRawValue = kSentinel;
  }
  // The catalogue must have rows that share a register, or this proves nothing.
  int shared = 0;
  for (const auto& [reg, rows] : rowsOnRegister)
    if (rows > 1) ++shared;
  ASSERT_GT(shared, 0);

  EXPECT_TRUE(ReadSettings(*props, link).isEmpty());
  const QStringList after = sim.Requests().mid(afterIdentify);
  const int minimal = MinimalPlan(registers);
  EXPECT_EQ(after.size(), minimal + accessRequests) << after.join('\n').toStdString();
  int downloadReads = 0;
  for (const QString& r : after.mid(accessRequests))
    if (r.contains(QLatin1String("fc=3 "))) ++downloadReads;
  EXPECT_EQ(downloadReads, minimal);

  // Every row took its register's word; rows on one register hold the same value.
  std::map<int, const TModbusItem*> first;
  for (int label : selection) {
    const TModbusItem* it = params->Items(label);
    EXPECT_NE(it->FRawValue, kSentinel) << it->WPXLabel().toStdString();
    auto [main, inserted] = first.emplace(it->FAddr, it);
    if (inserted) continue;
    EXPECT_EQ(it->FRawValue, main->second->FRawValue)
        << it->WPXLabel().toStdString() << " vs " << main->second->WPXLabel().toStdString();
    if (it->FDecimals == main->second->FDecimals && it->FParamType == main->second->FParamType) {
      EXPECT_EQ(it->FValue, main->second->FValue) << it->WPXLabel().toStdString();
    }
  }
}

}  // namespace
}  // namespace kv
