// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's multiple-device rules without widgets: the device list after the
// set-up, which controls are enabled, the captions, and how a run over every device ends.
#include <gtest/gtest.h>

#include "shell/device_operations_model.h"
#include "shell/panel_mode_model.h"
#include "tests/devices/test_family.h"

namespace kv {
namespace {

TEST(PanelModeModel, MultiConfigResizesTheListAndSetsAddresses) {
  TDevicePropertiesList devices(dtQVA, [](TDevicePropertiesList*, TDeviceType) {
    return std::unique_ptr<TDeviceProperties>(TDeviceProperties::Create<test::TTestProperties>().release());
  });
  TDeviceProperties* first = devices.AddDevice();
  first->MBItem(test::tlSetpoint)->SetIntValue(42);
  ASSERT_TRUE(ApplyMultiConfig(devices, {5, 9, 7}));
  EXPECT_EQ(DeviceAddresses(devices), (std::vector<quint32>{5, 9, 7}));
  // The configured device stays what it was.
  EXPECT_EQ(devices.Items(0), first);
  EXPECT_EQ(first->MBItem(test::tlSetpoint)->IntValue(), 42);
  // Fewer devices: the last ones go.
  ASSERT_TRUE(ApplyMultiConfig(devices, {3, 4}));
  EXPECT_EQ(devices.Count(), 2);
  EXPECT_EQ(devices.Items(0), first);
  EXPECT_EQ(DeviceAddresses(devices), (std::vector<quint32>{3, 4}));
}

TEST(PanelModeModel, Enabling) {
  struct TCase {
    bool Connected, WrongSW, Panel, Running;
    bool ReadWrite, Selected, CopyCompare;
  };
  const TCase cases[] = {
      {true, false, true, false, true, true, true},
      {true, false, false, false, true, false, false},
      {false, false, true, false, false, false, true},   // copy and compare need no link
      {true, true, true, false, false, true, true},      // wrong software: no transfers
      {true, false, true, true, false, false, false},    // a run over every device: all wait
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Connected << c.WrongSW << c.Panel << c.Running);
    const TPanelEnabling e = PanelEnabling(c.Connected, c.WrongSW, c.Panel, c.Running);
    EXPECT_EQ(e.ReadWrite, c.ReadWrite);
    EXPECT_EQ(e.SelectedDevice, c.Selected);
    EXPECT_EQ(e.CopyCompare, c.CopyCompare);
  }
  EXPECT_EQ(ReadSettingsCaption("RDC 210", true), "Read settings from all RDC 210");
  EXPECT_EQ(WriteSettingsCaption("QVA", false), "Write settings to QVA");
  EXPECT_EQ(PanelDeviceEntries(3), (QStringList{"Device 1", "Device 2", "Device 3"}));
}

TEST(PanelModeModel, RunOverDevicesWhoseLastIsSilent) {
  // Devices 1 and 2 read, device 3 silent: the run still ends, with the connection box
  // and a label that does not claim the settings are synchronised.
  TDeviceTransferRun run(tkRead, true);
  const QDateTime now = QDateTime::currentDateTime();
  run.StartDevice(true);
  run.DeviceDone(1, true, {}, false, now);
  run.StartDevice(false);
  run.DeviceDone(2, false, {"Timeout"}, false, now);
  run.ConnectionFailed(3);
  run.Finish();
  EXPECT_EQ(run.LastSync(), LastSyncFailedText());
  EXPECT_EQ(run.ErrorBoxText(), "Error reading settings:\nDevice 2:\nTimeout");
  EXPECT_EQ(run.ConnectionErrorText(), "Connection errors:\nCould not read settings from Device 3");
}

}  // namespace
}  // namespace kv
