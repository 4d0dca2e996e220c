// SPDX-License-Identifier: GPL-3.0-or-later
// The comparison of settings as a table: which rows it lists and what it marks.
#include <gtest/gtest.h>

#include "tests/devices/test_family.h"
#include "tools/compare_settings.h"

namespace kv {
namespace {

using test::TTestProperties;

const TCompareRow* Row(const std::vector<TCompareRow>& rows, const QString& key, bool byName = false) {
  for (const TCompareRow& r : rows)
    if ((byName ? r.Name : r.Code) == key) return &r;
  return nullptr;
}

TEST(CompareSettings, RowsValuesAndDifferences) {
  auto a = TDeviceProperties::Create<TTestProperties>();
  auto b = TDeviceProperties::Create<TTestProperties>();
  TDevicePropertiesList devices(dtQVA, {}, false);
  devices.Add(a.get());
  devices.Add(b.get());

  // Equal devices: nothing differs, the never-written row is left out, the row hidden
  // on both devices too.
  {
    const TSettingsComparison c(devices);
    EXPECT_EQ(c.Differences(), 0);
    EXPECT_EQ(Row(c.Parameters(), "NW1"), nullptr);
    EXPECT_EQ(Row(c.Parameters(), "h01"), nullptr);
    const TCompareRow* setpoint = Row(c.Parameters(), "r01");
    ASSERT_NE(setpoint, nullptr);
    EXPECT_EQ(setpoint->Name, "Setpoint");
    EXPECT_EQ(setpoint->Unit, QString::fromUtf8("°C"));
    EXPECT_EQ(setpoint->Values.size(), 2);
  }

  // A row visible on one device only is listed; each difference is one row.
  b->MBItem(test::tlMode)->SetIntValue(2);
  b->MBItem(test::tlSetpoint)->SetIntValue(5);
  a->MBItem(test::tlDelay)->FUniqueValue = true;  // unique per device: never compared
  a->MBItem(test::tlDelay)->SetIntValue(99);
  const TSettingsComparison c(devices);
  ASSERT_NE(Row(c.Parameters(), "h01"), nullptr);
  EXPECT_TRUE(Row(c.Parameters(), "o02")->Differs);
  EXPECT_TRUE(Row(c.Parameters(), "r01")->Differs);
  EXPECT_EQ(Row(c.Parameters(), "d01"), nullptr);
  EXPECT_FALSE(Row(c.Parameters(), "f01")->Differs);

  // One row per I/O channel, with the function there on each device.
  int channels = 0;
  for (TIOKind kind : {ioDigitalIn, ioDigitalOut, ioAnalogIn, ioAnalogOut}) channels += a->IOHandler(kind)->MaxIO();
  EXPECT_EQ(int(c.IO().size()), channels);
  TModBusIO* door = b->IOHandler(ioDigitalIn)->IOList()->IO(0);
  const int doorChannel = door->FPhysicalIO;
  ASSERT_GE(doorChannel, 1);
  door->FPhysicalIO = -1;
  const TSettingsComparison moved(devices);
  const TCompareRow* row = Row(moved.IO(), QStringLiteral("Digital input %1").arg(doorChannel), true);
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->Differs);
  EXPECT_EQ(row->Values, (QStringList{door->Description(), QString()}));
  EXPECT_EQ(moved.Differences(), c.Differences() + 1);
}

}  // namespace
}  // namespace kv
