// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated controllers seen the way the device screen sees them: the settings and
// I/O assignment read with the program's own operations and judged by the screen's own
// rules, and one status update (status rows, the live I/O values, the alarm words).
#include <gtest/gtest.h>

#include <QThread>
#include <cmath>

#include "base/ini_file.h"
#include "devices/device_family_registry.h"
#include "devices/rdc210/models/frame_status_read.h"
#include "devices/rdc210/models/io_assignment.h"
#include "devices/rdc210/rdc210_labels.h"
#include "devices/rdc210/rdc210_pages.h"
#include "modbus/modbus_connection_handler.h"
#include "operations/device_link.h"
#include "operations/identify.h"
#include "operations/read_settings.h"
#include "sim/qva_device.h"
#include "tests/support/test_support.h"
#include "tests/support/loopback_link.h"

namespace kv {
namespace {

struct TStatusCase {
  const char* Family;
  const char* Version;
  bool Demo;
  // A function the demonstration's assignment must hold (empty: none checked).
  const char* OutputFunction;
};

// Every register the screen reads for its status update answers, and the assignment the
// controller reports is one the screen takes as it is: nothing reset to default, nothing
// beyond the last position, no current input above position 4.
TEST(SimulatedStatus, StatusUpdateAndIOAssignmentAsTheScreenReadsThem) {
  const TStatusCase cases[] = {
      {"rdc210", "2.05", true, "Defrost out"},
      {"rdc210", "1.60", true, "Defrost out"},  // the older analogue-input numbering
      {"rdc260", "2.01", true, "Defrost out"},
      {"rdc210", "1.20", false, nullptr},  // factory settings
  };
  for (const TStatusCase& c : cases) {
    SCOPED_TRACE(std::string(c.Family) + " " + c.Version + (c.Demo ? " demo" : ""));
    test::TDevSim sim;
    QString err;
    QStringList args{"--tcp", "127.0.0.1:0", "--family", c.Family, "--version", c.Version, "--freeze"};
    if (c.Demo) args << "--demo";
    ASSERT_TRUE(sim.Start(args, 1, &err)) << err.toStdString();
    TModbusConnectionHandler handler;
    test::UseLoopbackTcp(handler, sim.TcpPort());
    TDeviceLink link(handler);
    link.FTcp = true;
    link.FAddress = 0x7F000001u;
    link.FTcpPort = sim.TcpPort();
    link.Connect();

    const TDeviceIdentity id = IdentifyForTransfer(link, dtUnknown);
    std::unique_ptr<TDeviceProperties> props = CreateFamilyProperties(id.Family);
    const QStringList messages = ReadSettings(*props, link);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    bool found = c.OutputFunction == nullptr;
    for (TIOKind kind : {ioDigitalIn, ioDigitalOut, ioAnalogIn, ioAnalogOut}) {
      TIOAssignment a(props->IOHandler(kind));
      bool tooMany = true, wrongType = true;
      a.Load(tooMany, wrongType);
      EXPECT_FALSE(tooMany) << "kind " << kind;
      EXPECT_FALSE(wrongType) << "kind " << kind;
      for (int r = 1; r <= a.RowCount(); ++r)
        if (a.IOAt(r) && c.OutputFunction && a.IOAt(r)->Description() == QLatin1String(c.OutputFunction))
          found = kind == ioDigitalOut;
    }
    EXPECT_TRUE(found) << c.OutputFunction;

    TLabelList statusRows, alarmRows;
    for (int l : rdc210::RowsOfKind(prkStatus)) statusRows.push_back(l);
    for (int l = rdc210::AlarmE01; l <= rdc210::AlarmA79; ++l) alarmRows.push_back(l);
    const rdc210::TStatusUpdate u =
        rdc210::ReadStatusUpdate(*props, statusRows, alarmRows, [&](TModbusItemHandler& h, QStringList& errors) {
          return WaitForStep(h, link, QStringLiteral("status"), 5000, errors, false);
        });
    EXPECT_TRUE(u.Errors.isEmpty()) << u.Errors.join('\n').toStdString();
    EXPECT_TRUE(u.IOErrors.isEmpty()) << u.IOErrors.join('\n').toStdString();
    const QString memo = u.MemoLines.join('\n');
    EXPECT_TRUE(memo.contains("Digital outputs:")) << memo.toStdString();
    EXPECT_TRUE(memo.contains("Analog inputs:")) << memo.toStdString();
    if (c.Demo) {
      // The air sensor reads the simulated room (a few degrees above its reference), not 0.
      const QStringList air = u.MemoLines.filter("Analog in 1. Ther. air");
      ASSERT_EQ(air.size(), 1) << memo.toStdString();
      EXPECT_FALSE(air[0].endsWith("= 0.0 °C")) << air[0].toStdString();
      // Already running when the first status is read.
      EXPECT_FALSE(memo.contains("Main switch is OFF")) << memo.toStdString();
    }
  }
}

// The demonstration's valve runs on its own: automatic modulating operation on a live
// input signal, its opening degree following it both ways, and no warning about a valve
// type that is not set.
TEST(SimulatedQva, DemoValveModulatesOnALiveSignal) {
  sim::TQvaDevice device(sim::TSimIdentity{15, 21}, sim::TSimSecrets{}, 1);
  sim::TRegisterBank bank = device.BuildImage();
  device.Attach(&bank);
  device.StartDemo();
  const auto word = [&](uint16_t reg) { return bank.Get(reg); };
  double lowest = 1e9, highest = -1e9, lowSignal = 1e9, highSignal = -1e9, largestStep = 0, last = -1;
  for (int s = 0; s < 10 * 60; ++s) {
    device.Tick(1.0);
    const double od = word(3040) / 100.0;        // current opening degree
    const double signal = word(3041) / 1000.0;   // analogue input, mA
    lowest = std::min(lowest, od);
    highest = std::max(highest, od);
    lowSignal = std::min(lowSignal, signal);
    highSignal = std::max(highSignal, signal);
    if (last >= 0) largestStep = std::max(largestStep, std::abs(od - last));
    last = od;
    EXPECT_EQ(word(3051), 0) << "status at " << s;  // automatic, never the safe state
  }
  EXPECT_GT(highest - lowest, 30.0);
  EXPECT_GE(lowSignal, 4.0);
  EXPECT_LE(highSignal, 20.0);
  EXPECT_GT(highSignal - lowSignal, 5.0);
  EXPECT_LT(largestStep, 10.0) << "the valve moves smoothly, not in jumps";
  EXPECT_EQ(word(3130), 0) << "active alarms";
  EXPECT_EQ(word(3131), 0) << "active warnings";
}

}  // namespace
}  // namespace kv
