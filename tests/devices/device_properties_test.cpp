// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "devices/device_properties_list.h"
#include "model/process_state.h"
#include "tests/devices/test_family.h"

namespace kv {
namespace {

using test::TTestProperties;

// Checks the catalogue built for version 2.0. There are eight parameters (tlCount). There are five
// digital outputs, the four relays plus the SSR. There are two analog inputs, because the 1.6 hook
// is not called. The polarity table address 3010 comes from TestIOAddresses. The third input's
// default channel, 3, matches its pin in DoAddIOValues.
TEST(DeviceProperties, ConstructionFillsCatalogueAndDefaultIO) {
  // The device version is global state and decides the analog-input layout, so it is set before
  // Create.
  SetCurrentDeviceVersion(2, 0);
  auto d = TDeviceProperties::Create<TTestProperties>();
  EXPECT_EQ(d->FDeviceAddress, 1u);
  EXPECT_EQ(d->Params()->Count(), test::tlCount);
  EXPECT_EQ(d->ParamHandler()->FMainSwitchWPXLabel, test::tlMainSwitch);
  EXPECT_TRUE(d->ParamHandler()->FNoWriteSystemLabels.contains("NW1"));
  EXPECT_EQ(d->IOHandler(ioDigitalOut)->IOList()->Count(), 5);
  EXPECT_EQ(d->IOHandler(ioAnalogIn)->IOList()->Count(), 2);
  EXPECT_EQ(d->IOHandler(ioDigitalIn)->FIOConfigAddr.DIPolarityAddr, 3010);
  EXPECT_EQ(d->IOHandler(ioDigitalIn)->IOList()->IO(2)->FPhysicalIO, 3);
  EXPECT_EQ(d->FAddIO16Calls, 0);
}

// Controllers of major 1 below 1.70 get the analog inputs in their old layout.
TEST(DeviceProperties, LegacyAnalogInputListBelow170) {
  // Only major 1 with minor below 70 is legacy. 1.70 is not, and neither are major 2 or major 0.
  for (auto [major, minor, legacy] : {std::tuple{1, 69, true}, {1, 70, false}, {2, 10, false}, {0, 50, false}}) {
    SetCurrentDeviceVersion(major, minor);
    auto d = TDeviceProperties::Create<TTestProperties>();
    // The legacy layout comes from DoAddIOValues_1_6, which adds a single analog input instead of
    // two.
    EXPECT_EQ(d->FAddIO16Calls, legacy ? 1 : 0) << major << "." << minor;
    EXPECT_EQ(d->IOHandler(ioAnalogIn)->IOList()->Count(), legacy ? 1 : 2);
  }
  // Puts the global version back so the tests that follow start from 2.0.
  SetCurrentDeviceVersion(2, 0);
}

TEST(DeviceProperties, WordsJsonTextsAndParamStr) {
  SetCurrentDeviceVersion(2, 0);
  auto d = TDeviceProperties::Create<TTestProperties>();
  // 65538 is 0x00010002. The high word 1 goes to the first label and the low word 2 to the second,
  // and MBDWord rebuilds 1 * 65536 + 2.
  d->SetMBDWord(65538, test::tlDelay, test::tlNoWrite);
  EXPECT_EQ(d->MBWord(test::tlDelay), 1);
  EXPECT_EQ(d->MBWord(test::tlNoWrite), 2);
  EXPECT_EQ(d->MBDWord(test::tlDelay, test::tlNoWrite), 65538);

  d->SetParamFromJsonStr("D01", "250");  // codes match without regard to case
  EXPECT_EQ(d->GetParamAsJsonStr("d01"), "250");
  d->SetParamFromJsonStr("d01", "2.5");  // not a decimal integer: nothing
  // An unknown code changes nothing, and reading it gives an empty string.
  d->SetParamFromJsonStr("zz", "1");
  EXPECT_EQ(d->MBWord(test::tlDelay), 250);
  EXPECT_EQ(d->GetParamAsJsonStr("zz"), "");
  // A read-only item ignores the setter, and its JSON text is empty.
  d->Params()->Items(test::tlDelay)->FRO = true;
  d->SetParamFromJsonStr("d01", "5");
  EXPECT_EQ(d->MBWord(test::tlDelay), 250);
  EXPECT_EQ(d->GetParamAsJsonStr("d01"), "");

  // The alarm parameter, which the list test also finds visible on no device, gives "-". So does
  // an item whose FIncluded is cleared.
  EXPECT_EQ(d->ParamStr(test::tlAlarm), "-");
  d->Params()->Items(test::tlFlag)->FIncluded = false;
  EXPECT_EQ(d->ParamStr(test::tlFlag), "-");
}

// With no factory, AddDevice gives null. AllParamsVisible holds on the empty list.
TEST(DevicePropertiesList, FactoryVisibilityEqualityAndLimits) {
  SetCurrentDeviceVersion(2, 0);
  TDevicePropertiesList none(dtQVA, nullptr);
  EXPECT_EQ(none.AddDevice(), nullptr);
  EXPECT_TRUE(none.AllParamsVisible(test::tlDelay));

  TDevicePropertiesList list(dtQVA, [](TDevicePropertiesList*, TDeviceType t) {
    return std::make_unique<TTestProperties>(t);
  });
  TDeviceProperties* a = list.AddDevice();
  TDeviceProperties* b = list.AddDevice();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->FDeviceType, dtQVA);
  // Both devices still have the factory delay of 30.
  EXPECT_TRUE(list.EqualParamValue(test::tlDelay));
  b->Params()->Items(test::tlDelay)->SetIntValue(31);
  EXPECT_FALSE(list.EqualParamValue(test::tlDelay));

  // The heat offset shows only in mode "Heat".
  EXPECT_FALSE(list.OneParamVisible(test::tlHidden));
  // Zero-based index 2 is "Heat", so the offset's visibility function holds on b. One visible
  // device is enough for OneParamVisible.
  b->Params()->SetZeroBasedEnum(test::tlMode, 2);
  EXPECT_TRUE(list.OneParamVisible(test::tlHidden));
  EXPECT_FALSE(list.OneParamVisible(test::tlAlarm));
  EXPECT_FALSE(list.AllParamsVisible(test::tlAlarm));
  a->Params()->Items(test::tlFlag)->FIncluded = false;
  // Excluding the flag on a alone is enough to make AllParamsVisible false.
  EXPECT_FALSE(list.AllParamsVisible(test::tlFlag));
  EXPECT_TRUE(list.AllParamsVisible(test::tlDelay));

  QStringList problems;
  // The catalogue's -50..50 with one decimal scales to -500..500, which fits a signed 16-bit word,
  // so nothing is reported.
  list.CheckMaxMinLimitsForFloats(problems);
  EXPECT_TRUE(problems.isEmpty());
  TModbusItem* sp = a->Params()->Items(test::tlSetpoint);
  // With one decimal, 4000 scales to 40000, above 32767, and -3300 scales to -33000, below -32768.
  // Each limit gives its own line, maximum first.
  sp->FMax = 4000;
  sp->FMin = -3300;
  list.CheckMaxMinLimitsForFloats(problems);
  EXPECT_EQ(problems, (QStringList{
                          "r01 - Setpoint: Maximum is out of range. Max = 4000. Num decimals = 1. Which gives SmallInt "
                          "of 40000",
                          "r01 - Setpoint: Minimum is out of range. Min = -3300. Num decimals = 1. Which gives SmallInt "
                          "of -33000"}));

  // Copying values between two descriptions of the family.
  b->IOHandler(ioDigitalIn)->SetActiveOn(1, ooOff);
  b->IOHandler(ioAnalogIn)->IOList()->IO(0)->FIOMax = 99;
  // Copies b's parameter values and I/O settings into a.
  a->AssignValues(*b);
  EXPECT_EQ(a->MBWord(test::tlDelay), 31);
  EXPECT_EQ(a->IOHandler(ioDigitalIn)->ActiveOn(1), ooOff);
  EXPECT_FLOAT_EQ(a->IOHandler(ioAnalogIn)->IOList()->IO(0)->FIOMax, 99.0f);

  // Deleting index 0 shifts b down. Its pointer is unchanged.
  list.Delete(0);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0], b);
}

}  // namespace
}  // namespace kv
