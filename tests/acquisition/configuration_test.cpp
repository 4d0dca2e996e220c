// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "acquisition/acquisition_configuration.h"
#include "base/ini_file.h"
#include "devices/rdc210/rdc210_properties.h"

using namespace kv;

// A settings file saved over one RDC210 configuration restores its curves by code over
// another, and names only as many devices as that configuration has.
TEST(AcquisitionConfiguration, SettingsRestoreCurvesOnARealConfiguration) {
  // The saved side: two RDC210 devices, the second at address 7, with curves R01 and T26 on the
  // first and D1A on the second.
  TDevicePropertiesList two(dtRDC210, [](TDevicePropertiesList*, TDeviceType t) { return CreateRDC210FamilyProperties(t); });
  two.AddDevice();
  two.AddDevice();
  two[1]->FDeviceAddress = 7;
  TDataAcquisitionDeviceList saved;
  TDataAcquisitionDevice* d0 = saved.Add(1, "Device 1", 0);
  d0->AddItem(two[0]->Params()->Items(rdc210::R01));
  d0->AddItem(two[0]->Params()->Items(rdc210::T26));
  TDataAcquisitionDevice* d1 = saved.Add(7, "Device 2", 1);
  d1->AddItem(two[1]->Params()->Items(rdc210::D1A));
  TIniFile ini;
  saved.WriteSettingsConfig(ini);

  TDevicePropertiesList one(dtRDC210, [](TDevicePropertiesList*, TDeviceType t) { return CreateRDC210FamilyProperties(t); });
  one.AddDevice();
  TDataAcquisitionDeviceList restored;
  // Read over a one-device configuration, only the first device comes back, its curves bound to
  // that configuration's own items and marked as acquired.
  restored.ReadSettingsConfig(AcqConfigDevices(one), ini);
  ASSERT_EQ(restored.Count(), 1);
  ASSERT_EQ(restored.Items(0)->Count(), 2);
  EXPECT_EQ(restored.Items(0)->Items(0)->FModbusItem, one[0]->Params()->Items(rdc210::R01));
  EXPECT_EQ(restored.Items(0)->Items(1)->FModbusItem, one[0]->Params()->Items(rdc210::T26));
  EXPECT_TRUE(one[0]->Params()->Items(rdc210::T26)->FInDataAcquision);

  // The runner list has one entry per configured device, each carrying that device's own parameter
  // and analog-output handlers.
  auto runner = AcqRunnerDevices(two);
  ASSERT_EQ(runner.size(), 2u);
  EXPECT_EQ(runner[1].Handlers[mitParam], two[1]->ParamHandler());
  EXPECT_EQ(runner[1].Handlers[mitAO], two[1]->IOHandler(ioAnalogOut));
}
