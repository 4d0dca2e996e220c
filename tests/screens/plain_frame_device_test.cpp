// SPDX-License-Identifier: GPL-3.0-or-later
// The plain parameter list reads and writes a simulated RDC210 over loopback TCP through
// the shared device operations.
#include <gtest/gtest.h>

#include "base/ini_file.h"
#include "devices/device_family_registry.h"
#include "devices/rdc210/rdc210_labels.h"
#include "model/process_state.h"
#include "operations/device_link.h"
#include "operations/identify.h"
#include "screens/frame_plain_parameters.h"
#include "tests/support/test_support.h"
#include "tests/support/loopback_link.h"
#include "widgets/grid.h"
#include "widgets/grid_model.h"

using namespace kv;

namespace {
// Row 0 is the header, so scanning starts at 1. Column 0 holds the code and column 2 the shown
// value. "<missing>" makes an absent row fail the comparison instead of matching an empty cell.
QString GridValue(const TFramePlainParameters& frame, const QString& code) {
  const TKvGridModel* m = frame.Grid()->Model();
  for (int r = 1; r < m->RowCount(); ++r)
    if (m->Cell(r, 0) == code) return m->Cell(r, 2);
  return QStringLiteral("<missing>");
}
}  // namespace

TEST(FramePlainParametersDevice, ReadWriteAndReadBackOverTcp) {
  // Set before the simulator starts. It matches the CommissioningPassword given to the first frame
  // below.
  qputenv("KELVANTO_DEVSIM_COMMISSIONING_PASSWORD", "123");
  test::TDevSim sim;
  QString err;
  // Port 0 lets the system pick a free port; sim.TcpPort() then reports it to the handler and the
  // link.
  ASSERT_TRUE(sim.Start({"--tcp", "127.0.0.1:0", "--family", "rdc210", "--version", "2.05", "--freeze"}, 1, &err))
      << err.toStdString();
  TModbusConnectionHandler handler;
  test::UseLoopbackTcp(handler, sim.TcpPort());
  TDeviceLink link{handler};
  link.FTcp = true;
  link.FAddress = 0x7F000001u;
  link.FTcpPort = sim.TcpPort();
  link.Connect();
  // The process-wide device version is saved here so the test can restore it at the end for tests
  // that follow.
  const TDeviceVersion before = CurrentDeviceVersion();
  ASSERT_EQ(IdentifyForTransfer(link, dtRDC210).Family, dtRDC210);

  auto device = CreateFamilyProperties(dtRDC210);
  TFramePlainParameters frame;
  frame.Link = &link;
  frame.CommissioningPassword = "123";
  frame.UpdateUIFromProperties(device.get(), false, false);
  ASSERT_TRUE(frame.ReadParameters()) << frame.ParamErrors.join('\n').toStdString();
  // Flooded evaporator control, where the thermostat mode is shown and so written.
  device->MBItem(rdc210::R01)->SetIntValue(0);
  device->MBItem(rdc210::SR1)->SetIntValue(0);
  // The new mode always differs from the one read: 1 becomes 3, and any other value becomes 1. So
  // the read-back below proves the write happened.
  const int mode = device->MBItem(rdc210::T1A)->IntValue() == 1 ? 3 : 1;
  device->MBItem(rdc210::T1A)->SetIntValue(mode);
  // Captured before writing, so the second frame's grid can be compared with text formatted on
  // this side.
  const QString shown = device->MBItem(rdc210::T1A)->DisplayValueStrUnit();
  EXPECT_TRUE(frame.WriteParameters(false)) << frame.ParamErrors.join('\n').toStdString();

  // A fresh description and frame, so the check cannot pass from values the first frame still
  // holds.
  auto again = CreateFamilyProperties(dtRDC210);
  TFramePlainParameters second;
  second.Link = &link;
  second.UpdateUIFromProperties(again.get(), false, false);
  ASSERT_TRUE(second.ReadParameters()) << second.ParamErrors.join('\n').toStdString();
  EXPECT_EQ(again->MBItem(rdc210::T1A)->IntValue(), mode);
  EXPECT_EQ(GridValue(second, "T1A"), shown);

  // A device that went away: the read fails and says why, nothing hangs.
  sim.Stop();
  // Both the handler and the link get short timeouts, so the read against the stopped simulator
  // fails quickly.
  handler.SetTimeout(300);
  link.FTimeoutMs = 300;
  EXPECT_FALSE(second.ReadParameters());
  EXPECT_FALSE(second.ParamErrors.isEmpty());
  // Restored last because the reads above may have changed the current version.
  SetCurrentDeviceVersion(before);
}
