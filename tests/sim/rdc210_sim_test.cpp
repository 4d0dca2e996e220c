// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated RDC210/RDC260 seen from outside: through plain libmodbus, the program's
// own catalogue and identification lists, and an independent client (mbpoll).
#include <gtest/gtest.h>
#include <modbus/modbus.h>

#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <chrono>
#include <map>
#include <set>

#include "devices/rdc210/rdc210_catalogue.h"
#include "devices/rdc210/rdc210_labels.h"
#include "model/device_info.h"
#include "model/modbus_item_list.h"
#include "model/process_state.h"
#include "sim/rdc210_device.h"
#include "tests/sim/sim_client.h"
#include "tests/support/test_support.h"

namespace kv {
namespace {

using simtest::TClient;
using simtest::WaitFor;


QStringList FamilyArgs(const char* family, const char* version, QStringList more = {}) {
  return QStringList{"--tcp", "127.0.0.1:0", "--family", family, "--version", version} + more;
}


// The program's own rows and encoding decide what every register must hold: the factory
// value of the row valid for the version, or exception 02 where no row is valid.
TEST(SimulatedRdc210, EveryCatalogueRowReadsItsFactoryValueOrException02) {
  struct TCase {
    const char* Family;
    const char* Version;
    int Major, Minor;
  };
  const TCase cases[] = {{"rdc210", "1.20", 1, 20}, {"rdc210", "1.60", 1, 60}, {"rdc260", "2.01", 2, 1},
                         {"rdc210", "1.71", 1, 71}};
  TModbusParameterList rows;
  rdc210::AddParameters(rows);
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Family) + " " + c.Version);
    test::TDevSim sim;
    QString err;
    ASSERT_TRUE(sim.Start(FamilyArgs(c.Family, c.Version, {"--freeze"}), 1, &err)) << err.toStdString();
    TClient dev(sim.TcpPort());
    ASSERT_TRUE(dev.Connected);
    SetCurrentDeviceVersion(c.Major, c.Minor);
    // Register -> the words its valid rows allow (two rows may share one in a version).
    std::map<int, std::set<int>> expected;
    std::set<int> used;
    for (int l = 0; l < rows.Count(); ++l) {
      TModbusItem* it = rows.Items(l);
      if (it->FAddr == 0 || it->FWPXLabel.startsWith("Alarm")) continue;
      used.insert(it->FAddr);
      it->FValue = it->FFactory;
      int word = it->WriteValue();
      if (l == rdc210::R1B && QString(c.Family) == "rdc260") word = 1;
      if (it->ValidItem()) expected[it->FAddr].insert(word);
      if (it->FAltAddr && it->ValidAltAddr() && it->ValidItem()) expected[it->FAltAddr].insert(word);
      if (it->FAltAddr) used.insert(it->FAltAddr);
    }
    int checked = 0;
    for (int addr : used) {
      const int v = dev.Read(addr);
      auto e = expected.find(addr);
      if (e == expected.end()) {
        EXPECT_EQ(v, -1) << "register " << addr << " should not exist";
        EXPECT_EQ(errno, EMBXILADD) << addr;
      } else {
        EXPECT_TRUE(e->second.count(v)) << "register " << addr << " reads " << v;
        ++checked;
      }
    }
    EXPECT_GT(checked, 200);
    // No alarm is active on a controller that was just switched on.
    for (int a = 1900; a <= 1902; ++a) EXPECT_EQ(dev.Read(a), 0);
  }
  SetCurrentDeviceVersion(0, 0);
}

TEST(SimulatedRdc210, IdentificationAsTheProgramReadsIt) {
  struct TCase {
    const char* Family;
    QStringList Args;
    int Type;
    const char *Version, *Code, *Serial, *Hardware;
  };
  const TCase cases[] = {
      {"rdc210", {}, 58, "2.05", "080G1234", "65538", "1.20"},
      {"rdc260", {"--code-number", "084B7012", "--serial-number", "4000000000", "--hardware", "2.10"},
       71, "2.10", "084B7012", "4000000000", "2.10"},
  };
  for (const TCase& c : cases) {
    test::TDevSim sim;
    ASSERT_TRUE(sim.Start(FamilyArgs(c.Family, c.Version, c.Args)));
    TClient dev(sim.TcpPort());
    TModBusDeviceType type;
    TModBusWPXControllerInfoList info;
    for (TModbusItemList* list : {static_cast<TModbusItemList*>(&type), static_cast<TModbusItemList*>(&info)})
      for (int i = 0; i < list->Count(); ++i) {
        const int w = dev.Read(list->Items(i)->FAddr);
        ASSERT_GE(w, 0) << list->Items(i)->FAddr;
        list->Items(i)->SetReadValue(static_cast<uint16_t>(w));
      }
    EXPECT_EQ(type.DeviceTypeID(), c.Type);
    EXPECT_EQ(info.SWVersion(), c.Version);
    EXPECT_EQ(info.CodeNumber(), c.Code);
    EXPECT_EQ(info.SerialNumber(), c.Serial);
    EXPECT_EQ(info.HWVersion(), c.Hardware);
  }
}

// Writes: mirrors follow their rows both ways, read-only rows and the information block
// refuse with exception 02, values outside a row's range with exception 03.
TEST(SimulatedRdc210, WritesKeepMirrorsAndRefuseWhatTheDeviceRefuses) {
  test::TDevSim sim;
  ASSERT_TRUE(sim.Start(FamilyArgs("rdc210", "2.05", {"--freeze"})));
  TClient dev(sim.TcpPort());
  EXPECT_TRUE(dev.Write(3019, 2));  // R01, mirror 3191
  EXPECT_EQ(dev.Read(3191), 2);
  EXPECT_TRUE(dev.Write(3191, 0));
  EXPECT_EQ(dev.Read(3019), 0);
  for (int addr : {3163, 3269, 1900, 5001, 5002, 1807}) {
    EXPECT_FALSE(dev.Write(addr, 1)) << addr;
    EXPECT_EQ(errno, EMBXILADD) << addr;
  }
  // A block that touches one read-only register is refused as a whole.
  const int before = dev.Read(3162);
  EXPECT_FALSE(dev.WriteMany(3161, {0, 0}));
  EXPECT_EQ(dev.Read(3162), before);
  EXPECT_FALSE(dev.Write(3019, 7));  // R01 takes -1 to 2
  EXPECT_EQ(errno, EMBXILVAL);
  EXPECT_TRUE(dev.Write(3019, 0xFFFF));  // -1 "none", as the program encodes it
  EXPECT_EQ(dev.Read(3191), 0xFFFF);
}

// The quick-application menu register exists from software 1.60 on; older controllers
// refuse it as an unknown register.
TEST(SimulatedRdc210, QuickApplicationMenuFrom160) {
  const struct {
    const char* Version;
    bool Exists;
  } cases[] = {{"1.50", false}, {"1.60", true}, {"2.05", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Version);
    test::TDevSim sim;
    ASSERT_TRUE(sim.Start(FamilyArgs("rdc210", c.Version, {"--freeze"})));
    TClient dev(sim.TcpPort());
    ASSERT_TRUE(dev.Connected);
    EXPECT_EQ(dev.Write(3470, 0), c.Exists);
    if (c.Exists) {
      EXPECT_EQ(dev.Read(3470), 0);
    } else {
      EXPECT_EQ(errno, EMBXILADD);
    }
  }
}

// The clock runs from what was set; the process answers the main switch, manual
// defrost and its stop, alarms come and go with the room, and a factory reset restores
// the settings.
TEST(SimulatedRdc210, ClockProcessManualActionsAndFactoryReset) {
  test::TDevSim sim;
  ASSERT_TRUE(sim.Start(FamilyArgs("rdc210", "2.05")));
  TClient dev(sim.TcpPort());
  ASSERT_TRUE(dev.WriteMany(1809, {0x6500, 0x0000}));
  const int hi = dev.Read(1807), lo = dev.Read(1808);
  const long t = long(hi) * 65536 + lo;
  EXPECT_GE(t, 0x65000000L);
  EXPECT_LE(t, 0x65000000L + 3);

  EXPECT_EQ(dev.Read(3269), 1);  // S1A: main switch is off
  ASSERT_TRUE(dev.Write(3000, 1));  // M01
  EXPECT_EQ(dev.Read(3001), 1);     // M02 follows
  EXPECT_TRUE(WaitFor([&] { return dev.Read(3269) == 19 || dev.Read(3269) == 20; }, 2000));

  ASSERT_TRUE(dev.Write(3053, 1));  // D10 manual defrost
  EXPECT_EQ(dev.Read(3053), 0);     // a command reads 0 once taken
  EXPECT_TRUE(WaitFor([&] { return dev.Read(3269) == 7; }, 2000));
  const int coil = static_cast<int16_t>(dev.Read(3172));
  EXPECT_TRUE(WaitFor([&] { return static_cast<int16_t>(dev.Read(3172)) > coil; }, 2000));  // S11 rises
  ASSERT_TRUE(dev.Write(3078, 1));  // D41 stop defrost
  EXPECT_TRUE(WaitFor([&] { return dev.Read(3269) == 10; }, 2000));  // drip-off
  EXPECT_EQ(dev.Read(3180), 1);  // S19 defrost count

  // A reference far above the room: low air temperature (1900 bit 5) until it is back.
  ASSERT_TRUE(dev.Write(3038, 300));  // T03 = 30.0 °C
  EXPECT_TRUE(WaitFor([&] { return (dev.Read(1900) & (1 << 5)) != 0; }, 3000));
  EXPECT_GE(dev.Read(3240), 1);  // PAA counts it
  ASSERT_TRUE(dev.Write(3038, 20));
  EXPECT_TRUE(WaitFor([&] { return (dev.Read(1900) & (1 << 5)) == 0; }, 3000));

  ASSERT_TRUE(dev.Write(3038, 45));
  ASSERT_TRUE(dev.Write(3113, 1));  // G14 factory reset
  EXPECT_EQ(dev.Read(3038), 20);
  EXPECT_EQ(dev.Read(3113), 0);
  EXPECT_EQ(dev.Read(3000), 0);  // the main switch is off again
}

// Settings survive a restart through the state file; the commissioning password comes
// from the environment and never reaches the file.
TEST(SimulatedRdc210, StateFileKeepsSettingsButNoPassword) {
  test::TTempDir dir;
  const QString state = dir.File("state.txt");
  qputenv("KELVANTO_DEVSIM_COMMISSIONING_PASSWORD", "731");
  {
    test::TDevSim sim;
    ASSERT_TRUE(sim.Start(FamilyArgs("rdc210", "2.05", {"--state", state})));
    TClient dev(sim.TcpPort());
    EXPECT_EQ(dev.Read(3109), 731);  // G09
    ASSERT_TRUE(dev.Write(3038, 35));
    ASSERT_TRUE(dev.Write(3109, 732));
    // The I/O assignment belongs to the settings as well (two outputs swapped).
    ASSERT_TRUE(dev.WriteMany(5200, {uint16_t(dev.Read(5201)), uint16_t(dev.Read(5200))}));
    sim.Stop();
  }
  qunsetenv("KELVANTO_DEVSIM_COMMISSIONING_PASSWORD");
  const QString text = test::ReadLines(state).join("\n");
  EXPECT_TRUE(text.contains("reg 3038 35"));
  EXPECT_FALSE(text.contains("reg 3109"));
  EXPECT_FALSE(text.contains("731"));
  test::TDevSim again;
  ASSERT_TRUE(again.Start(FamilyArgs("rdc210", "2.05", {"--state", state})));
  TClient dev(again.TcpPort());
  EXPECT_EQ(dev.Read(3038), 35);
  EXPECT_EQ(dev.Read(3109), 300);  // no password configured now: the catalogue default
  const QString first = text.section("reg 5200 ", 1).section('\n', 0, 0);
  EXPECT_EQ(QString::number(dev.Read(5200)), first);
  EXPECT_NE(first, QString::number(dev.Read(5201)));
}

// Several controllers: two ids on one RTU line and a further TCP link with controllers
// of its own, each with its own settings.
TEST(SimulatedRdc210, SeveralControllersOnOneLineAndSeveralLinks) {
  test::TPtyPair pty;
  QString err;
  ASSERT_TRUE(pty.Start(&err)) << err.toStdString();
  test::TChildProcess sim;
  ASSERT_TRUE(sim.Start(test::BinDir() + "/kelvanto-devsim",
                        {"--family", "rdc260", "--version", "2.01", "--id", "3,4", "--serial", pty.A(), "--parity",
                         "N", "--tcp", "127.0.0.1:0", "--tcp", "127.0.0.2:0"}));
  QStringList lines;
  ASSERT_TRUE(sim.WaitForLines("ready", 3, 10000, &lines)) << sim.StdErr().toStdString();
  const QStringList tcp = lines.filter("ready tcp");
  ASSERT_EQ(tcp.size(), 2);
  modbus_t* rtu = modbus_new_rtu(pty.B().toUtf8().constData(), 38400, 'N', 8, 1);
  ASSERT_EQ(modbus_connect(rtu), 0);
  modbus_set_response_timeout(rtu, 1, 0);
  for (int id : {3, 4}) {
    modbus_set_slave(rtu, id);
    uint16_t w = 0;
    ASSERT_EQ(modbus_read_registers(rtu, 5001, 1, &w), 1) << id;
    EXPECT_EQ(w, 71);
  }
  modbus_set_slave(rtu, 3);
  ASSERT_EQ(modbus_write_register(rtu, 3038, 44), 1);
  modbus_close(rtu);
  modbus_free(rtu);

  // The first TCP link reaches the same controllers as the line, the second its own.
  TClient first(static_cast<quint16>(tcp[0].section(':', -1).toUInt()));
  modbus_set_slave(first.Ctx, 3);
  EXPECT_EQ(first.Read(3038), 44);
  modbus_set_slave(first.Ctx, 4);
  EXPECT_EQ(first.Read(3038), 20);
  modbus_t* second = modbus_new_tcp("127.0.0.2", static_cast<int>(tcp[1].section(':', -1).toUInt()));
  ASSERT_EQ(modbus_connect(second), 0);
  modbus_set_slave(second, 3);
  uint16_t w = 0;
  ASSERT_EQ(modbus_read_registers(second, 3038, 1, &w), 1);
  EXPECT_EQ(w, 20);
  modbus_close(second);
  modbus_free(second);
}

// An independent client reads the same words as libmodbus does.
TEST(SimulatedRdc210, MbpollReadsTheSameWords) {
  test::TDevSim sim;
  ASSERT_TRUE(sim.Start(FamilyArgs("rdc210", "2.05", {"--freeze"})));
  TClient dev(sim.TcpPort());
  QProcess p;
  p.start("mbpoll", {"-m", "tcp", "-p", QString::number(sim.TcpPort()), "-a", "1", "-t", "4", "-0", "-r", "5001",
                     "-c", "18", "-1", "127.0.0.1"});
  ASSERT_TRUE(p.waitForFinished(10000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  const QString out = QString::fromUtf8(p.readAllStandardOutput());
  QRegularExpression row(R"(\[(\d+)\]:\s+(\d+))");
  int seen = 0;
  for (auto it = row.globalMatch(out); it.hasNext();) {
    auto m = it.next();
    EXPECT_EQ(m.captured(2).toInt(), dev.Read(m.captured(1).toInt())) << m.captured(0).toStdString();
    ++seen;
  }
  EXPECT_EQ(seen, 18) << out.toStdString();
}

// The demonstration room runs by itself: the main switch on, the thermostat cycling and a
// defrost within the first minutes, so that status pages and plots have something to show.
TEST(SimulatedRdc210, DemoRoomCyclesAndDefrostsWithinMinutes) {
  sim::TRdc210Device device(false, sim::TSimIdentity{}, sim::TSimSecrets{}, 1);
  sim::TRegisterBank bank = device.BuildImage();
  device.Attach(&bank);
  device.StartDemo();
  EXPECT_EQ(bank.Get(3000), 1);  // M01
  std::set<int> states;
  double lowest = 1e9, highest = -1e9;
  int firstDefrost = -1;
  for (int s = 0; s < 15 * 60; ++s) {
    device.Tick(1.0);
    const int state = bank.Get(3269);  // S1A
    states.insert(state);
    if (state == 7 && firstDefrost < 0) firstDefrost = s;
    const double room = static_cast<int16_t>(bank.Get(3165)) / 100.0;  // S03
    lowest = std::min(lowest, room);
    highest = std::max(highest, room);
  }
  EXPECT_TRUE(states.count(28)) << "cooling (DX)";
  EXPECT_TRUE(states.count(20)) << "thermostat satisfied";
  EXPECT_GE(firstDefrost, 0);
  EXPECT_LT(firstDefrost, 5 * 60);
  EXPECT_GT(highest - lowest, 1.0);
}

}  // namespace
}  // namespace kv
