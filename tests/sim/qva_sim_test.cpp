// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated QVA seen from outside: through plain libmodbus and the program's own
// catalogue and identification list.
#include <gtest/gtest.h>
#include <modbus/modbus.h>

#include <QDate>
#include <QThread>
#include <chrono>
#include <map>
#include <set>

#include "devices/qva/qva_catalogue.h"
#include "devices/qva/qva_labels.h"
#include "model/device_info.h"
#include "model/modbus_item_list.h"
#include "model/process_state.h"
#include "tests/sim/sim_client.h"
#include "tests/support/test_support.h"

namespace kv {
namespace {

using simtest::TClient;
using simtest::WaitFor;

constexpr uint16_t kLevel = 3058, kPassword = 3160, kMainSwitch = 3000, kLogoutTime = 3067;



QStringList QvaArgs(const QString& version, QStringList more = {}) {
  return QStringList{"--tcp", "127.0.0.1:0", "--family", "qva", "--version", version} + more;
}

// The program's rows and encoding decide what every register holds: the factory value of
// the rows valid for the version, or exception 02. The device's own view replaces two
// placeholders of the catalogue: events that never occurred read all bits set, and the
// access level starts at "Read only".
TEST(SimulatedQva, EveryCatalogueRowReadsItsFactoryValueOrException02) {
  struct TCase {
    const char* Version;
    int Major, Minor;
    int Missing;  // registers without a valid row
  };
  const TCase cases[] = {{"13.07", 13, 7, 24}, {"13.08", 13, 8, 2}, {"14.00", 14, 0, 0}};
  TModbusParameterList rows;
  qva::AddParameters(rows);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Version);
    test::TDevSim sim;
    QString err;
    ASSERT_TRUE(sim.Start(QvaArgs(c.Version, {"--freeze"}), 1, &err)) << err.toStdString();
    TClient dev(sim.TcpPort(), "127.0.0.1", 1);
    ASSERT_TRUE(dev.Connected);
    SetCurrentDeviceVersion(c.Major, c.Minor);
    std::map<int, int> expected;
    std::set<int> used;
    for (int l = 0; l < rows.Count(); ++l) {
      TModbusItem* it = rows.Items(l);
      used.insert(it->FAddr);
      if (!it->ValidItem()) continue;
      it->FValue = it->FFactory;
      int word = it->WriteValue();
      if (l >= qva::ID120 && l <= qva::ID152a) word = 0xFFFF;
      if (l == qva::ID254) word = 1;
      expected[it->FAddr] = word;
    }
    int missing = 0;
    for (int addr : used) {
      const int v = dev.Read(addr);
      auto e = expected.find(addr);
      if (e == expected.end()) {
        EXPECT_EQ(v, -1) << "register " << addr << " should not exist";
        EXPECT_EQ(errno, EMBXILADD) << addr;
        ++missing;
      } else {
        EXPECT_EQ(v, e->second) << "register " << addr;
      }
    }
    EXPECT_EQ(missing, c.Missing);
  }
  SetCurrentDeviceVersion(0, 0);
}

TEST(SimulatedQva, IdentificationAsTheProgramReadsIt) {
  struct TCase {
    QStringList Args;
    const char *Version, *Code, *Serial, *Hardware;
    QDate Produced;  // invalid: no valid week date
  };
  const TCase cases[] = {
      {{"--version", "13.08"}, "13.08", "080G1234", "0065538-080G1234-A1-12-24-3", "01.20", QDate(2024, 3, 20)},
      {{"--version", "15.21", "--code-number", "084B7012", "--serial-number", "4000000000", "--hardware", "2.05",
        "--production", "2025-W01-1"},
       "15.21", "084B7012", "4000000000-084B7012-A1-1-25-1", "02.05", QDate(2024, 12, 30)},
      {{"--production", "2024-W53-1"}, "14.00", "080G1234", "0065538-080G1234-A1-53-24-1", "01.20", QDate()},
  };
  for (const TCase& c : cases) {
    test::TDevSim sim;
    ASSERT_TRUE(sim.Start(QStringList{"--tcp", "127.0.0.1:0", "--family", "qva"} + c.Args));
    TClient dev(sim.TcpPort(), "127.0.0.1", 1);
    TModBusDeviceType type;
    TModBusQVAInfoList info;
    for (TModbusItemList* list : {static_cast<TModbusItemList*>(&type), static_cast<TModbusItemList*>(&info)})
      for (int i = 0; i < list->Count(); ++i) {
        const int w = dev.Read(list->Items(i)->FAddr);
        ASSERT_GE(w, 0) << list->Items(i)->FAddr;
        list->Items(i)->SetReadValue(static_cast<uint16_t>(w));
      }
    EXPECT_EQ(type.DeviceTypeID(), 70);
    EXPECT_EQ(info.SWVersion(), c.Version);
    EXPECT_EQ(info.CodeNumber(), c.Code);
    EXPECT_EQ(info.SerialNumber(), c.Serial);
    EXPECT_EQ(info.HWVersion(), c.Hardware);
    EXPECT_EQ(info.ProductionQDate(), c.Produced);
    EXPECT_EQ(info.SWVersionType(), "Stable release");
  }
}

// Service access rises only with the configured password, written as one 32-bit value,
// and falls back once the logout time passed without requests. Writes above the level
// are refused with exception 01; read-only rows with 02, values out of range with 03.
TEST(SimulatedQva, ServiceAccessOnlyWithThePasswordAndOnlyUntilLogout) {
  test::TTempDir dir;
  const QString passwords = dir.Write("pw.txt", "service=12345678\n");
  test::TDevSim sim;
  ASSERT_TRUE(sim.Start(QvaArgs("14.00", {"--password-file", passwords})));
  TClient dev(sim.TcpPort(), "127.0.0.1", 1);
  EXPECT_EQ(dev.Read(kLevel), 1);
  EXPECT_FALSE(dev.Write(kMainSwitch, 1));  // ID1 needs "Service"
  EXPECT_EQ(errno, EMBXILFUN);
  EXPECT_TRUE(dev.Write(3003, 40));  // ID4 is open to every level

  for (uint32_t wrong : {12345679u, 0u, 12345678u << 8, 0xFFFFFFFFu}) {
    ASSERT_TRUE(dev.Write32(kPassword, wrong));
    EXPECT_EQ(dev.Read(kLevel), 1) << wrong;
  }
  // Low word before high word is another number.
  ASSERT_TRUE(dev.Write(kPassword + 1, 12345678 & 0xFFFF));
  ASSERT_TRUE(dev.Write(kPassword, 12345678 >> 16));
  EXPECT_EQ(dev.Read(kLevel), 1);

  ASSERT_TRUE(dev.Write32(kPassword, 12345678));
  EXPECT_EQ(dev.Read(kLevel), 2);
  EXPECT_EQ(dev.Read32(kPassword), 0u);  // the password cannot be read back
  EXPECT_TRUE(dev.Write(kMainSwitch, 1));
  EXPECT_EQ(dev.Read(kMainSwitch), 1);
  EXPECT_FALSE(dev.Write(kMainSwitch, 3));
  EXPECT_EQ(errno, EMBXILVAL);
  EXPECT_FALSE(dev.Write(3040, 1));  // current opening degree is a read-out
  EXPECT_EQ(errno, EMBXILADD);
  EXPECT_FALSE(dev.Write(3048, 1));  // the information block too
  EXPECT_EQ(errno, EMBXILADD);

  ASSERT_TRUE(dev.Write(kLogoutTime, 1));
  QThread::msleep(600);
  EXPECT_EQ(dev.Read(kLevel), 2);  // requests keep the level
  QThread::msleep(1600);
  EXPECT_EQ(dev.Read(kLevel), 1);
  EXPECT_FALSE(dev.Write(kMainSwitch, 0));
  EXPECT_EQ(errno, EMBXILFUN);
}

TEST(SimulatedQva, NoConfiguredPasswordMeansNoServiceAccess) {
  qunsetenv("KELVANTO_DEVSIM_SERVICE_PASSWORD");
  test::TDevSim sim;
  ASSERT_TRUE(sim.Start(QvaArgs("14.00")));
  TClient dev(sim.TcpPort(), "127.0.0.1", 1);
  for (uint32_t pw : {0u, 1u, 12345678u}) {
    ASSERT_TRUE(dev.Write32(kPassword, pw));
    EXPECT_EQ(dev.Read(kLevel), 1);
  }
}

// The valve follows the manual set point at its speed and counts full strokes; the
// configuration mode raises its warning with a timestamp; an unwired 4-20 mA input raises
// the AI alarm and sends the valve to its safe state; REBOOT keeps the device silent.
TEST(SimulatedQva, ValveModesAlarmsAndReboot) {
  qputenv("KELVANTO_DEVSIM_SERVICE_PASSWORD", "4711");
  test::TDevSim sim;
  ASSERT_TRUE(sim.Start(QvaArgs("14.00", {"--reboot-ms", "800"})));
  qunsetenv("KELVANTO_DEVSIM_SERVICE_PASSWORD");
  TClient dev(sim.TcpPort(), "127.0.0.1", 1);
  // A fresh QVA has no valve type: warning A1, stamped at run time 0.
  EXPECT_TRUE(WaitFor([&] { return (dev.Read(3131) & 1) != 0; }, 2000));
  EXPECT_EQ(dev.Read32(3200), 0u);
  EXPECT_EQ(dev.Read32(3236), 0xFFFFFFFFu);  // A16 never occurred
  ASSERT_TRUE(dev.Write32(kPassword, 4711));

  ASSERT_TRUE(dev.Write(kMainSwitch, 1));  // manual
  ASSERT_TRUE(dev.Write(3003, 100));       // ID4
  EXPECT_TRUE(WaitFor([&] { return dev.Read(3051) == 1; }, 2000));  // status manual
  EXPECT_TRUE(WaitFor([&] { return dev.Read(3040) == 10000; }, 6000));  // ID33 = 100.00 %
  EXPECT_EQ(dev.Read(3053), 10000);                                      // requested OD
  EXPECT_EQ(dev.Read(3046), 1);                                          // fully open
  EXPECT_EQ(dev.Read32(3121), 1u);                                       // one full stroke

  ASSERT_TRUE(dev.Write(kMainSwitch, 2));  // configuration mode
  EXPECT_TRUE(WaitFor([&] { return (dev.Read(3131) & (1 << 4)) != 0; }, 2000));
  EXPECT_EQ(dev.Read32(3236), 0u);
  EXPECT_GE(dev.Read(3132), 2);  // total events

  ASSERT_TRUE(dev.Write(kMainSwitch, 0));  // auto, modulating
  ASSERT_TRUE(dev.Write(3022, 3));         // ID20: emergency opening degree
  ASSERT_TRUE(dev.Write(3026, 30));        // ID27
  ASSERT_TRUE(dev.Write(3002, 1));         // ID3: 4-20 mA, nothing wired
  EXPECT_TRUE(WaitFor([&] { return (dev.Read(3130) & (1 << 3)) != 0; }, 2000));
  EXPECT_TRUE(WaitFor([&] { return dev.Read(3051) == 4; }, 2000));  // safe state
  EXPECT_EQ(dev.Read(3047), 1);  // alarm relay
  EXPECT_TRUE(WaitFor([&] { return dev.Read(3040) == 3000; }, 6000));
  ASSERT_TRUE(dev.Write(3002, 4));  // Modbus set point: the alarm goes
  EXPECT_TRUE(WaitFor([&] { return dev.Read(3130) == 0; }, 2000));

  ASSERT_TRUE(dev.Write(3088, 1));  // REBOOT is answered, then nothing is
  EXPECT_EQ(dev.Read(kLevel), -1);
  EXPECT_TRUE(WaitFor([&] { return dev.Read(kLevel) == 1; }, 3000));
  EXPECT_EQ(dev.Read(kMainSwitch), 0);  // settings stay
}

// Several QVAs on distinct loopback addresses, each with its own access level.
TEST(SimulatedQva, SeveralQvasOnDistinctAddresses) {
  qputenv("KELVANTO_DEVSIM_SERVICE_PASSWORD", "99");
  test::TChildProcess sim;
  ASSERT_TRUE(sim.Start(test::BinDir() + "/kelvanto-devsim",
                        {"--family", "qva", "--tcp", "127.0.0.2:0", "--tcp", "127.0.0.3:0"}));
  qunsetenv("KELVANTO_DEVSIM_SERVICE_PASSWORD");
  QStringList lines;
  ASSERT_TRUE(sim.WaitForLines("ready", 2, 10000, &lines)) << sim.StdErr().toStdString();
  ASSERT_EQ(lines.size(), 2);
  TClient a(static_cast<quint16>(lines[0].section(':', -1).toUInt()), "127.0.0.2", 1);
  TClient b(static_cast<quint16>(lines[1].section(':', -1).toUInt()), "127.0.0.3", 1);
  ASSERT_TRUE(a.Connected && b.Connected);
  EXPECT_EQ(a.Read(5001), 70);
  EXPECT_EQ(b.Read(5001), 70);
  ASSERT_TRUE(a.Write32(kPassword, 99));
  EXPECT_EQ(a.Read(kLevel), 2);
  EXPECT_EQ(b.Read(kLevel), 1);
}

}  // namespace
}  // namespace kv
