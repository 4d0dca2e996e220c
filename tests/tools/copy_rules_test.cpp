// SPDX-License-Identifier: GPL-3.0-or-later
// The multi-device address rules and the copy tool's copy, without their dialogs.
#include <gtest/gtest.h>

#include "tests/devices/test_family.h"
#include "tools/copy_rules.h"

namespace kv {
namespace {

using test::TTestProperties;

TEST(CopyRules, DeviceAddresses) {
  // One device opens with two rows, the second after the first.
  EXPECT_EQ(InitialDeviceAddresses({7}), (std::vector<quint32>{7, 8}));
  EXPECT_EQ(InitialDeviceAddresses({}), (std::vector<quint32>{1, 2}));
  EXPECT_EQ(InitialDeviceAddresses({5, 9, 7}), (std::vector<quint32>{5, 9, 7}));
  // New rows continue after the highest address; an address that did not convert (0)
  // takes the highest seen above it + 1; fewer rows drop the last ones.
  EXPECT_EQ(ResizeDeviceAddresses({5, 9, 7}, 5), (std::vector<quint32>{5, 9, 7, 10, 11}));
  EXPECT_EQ(ResizeDeviceAddresses({5, 0, 3}, 3), (std::vector<quint32>{5, 6, 3}));
  EXPECT_EQ(ResizeDeviceAddresses({5, 9, 7}, 1), (std::vector<quint32>{5}));
  EXPECT_EQ(ResizeDeviceAddresses({}, 500).size(), size_t(kMaxMultiDevices));
}

TEST(CopyRules, CopyToCheckedDevicesKeepsUniqueValues) {
  std::vector<std::unique_ptr<TTestProperties>> owned;
  TDevicePropertiesList devices(dtQVA, {}, false);
  for (int i = 0; i < 3; ++i) {
    owned.push_back(TDeviceProperties::Create<TTestProperties>());
    owned.back()->MBItem(test::tlDelay)->FUniqueValue = true;
    owned.back()->MBItem(test::tlDelay)->SetIntValue(10 + i);
    devices.Add(owned.back().get());
  }
  TTestProperties& source = *owned[0];
  source.MBItem(test::tlSetpoint)->SetIntValue(7);
  source.IOHandler(ioDigitalIn)->IOList()->IO(0)->FPhysicalIO = 3;

  QStringList entries = CopyToolEntries(3);
  EXPECT_EQ(entries, (QStringList{"Device 1", "Device 2", "Device 3"}));
  std::vector<bool> checked(3, true);
  CopyDeviceSettings(devices, 0, checked, entries);
  EXPECT_EQ(entries, (QStringList{"Device 1", "Device 2 = Device 1", "Device 3 = Device 1"}));
  EXPECT_EQ(checked, std::vector<bool>(3, false));
  for (int i = 1; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(owned[size_t(i)]->MBItem(test::tlSetpoint)->IntValue(), 7);
    EXPECT_EQ(owned[size_t(i)]->MBItem(test::tlDelay)->IntValue(), 10 + i);
    EXPECT_EQ(owned[size_t(i)]->IOHandler(ioDigitalIn)->IOList()->IO(0)->FPhysicalIO, 3);
  }
  EXPECT_EQ(source.MBItem(test::tlDelay)->IntValue(), 10);

  // Nothing checked: a second press copies nothing.
  source.MBItem(test::tlSetpoint)->SetIntValue(1);
  CopyDeviceSettings(devices, 0, checked, entries);
  EXPECT_EQ(owned[1]->MBItem(test::tlSetpoint)->IntValue(), 7);
}

}  // namespace
}  // namespace kv
