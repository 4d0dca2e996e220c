// SPDX-License-Identifier: GPL-3.0-or-later
// The comparison of saved files without its dialogs: the checks of the file list, the
// device per file, and the devices and column names the comparison runs over.
#include <gtest/gtest.h>

#include <QFile>

#include "devices/device_family_registry.h"
#include "devices/rdc210/rdc210_labels.h"
#include "tests/devices/test_family.h"
#include "tests/support/test_support.h"
#include "tools/compare_settings.h"
#include "tools/file_compare.h"

namespace kv {
namespace {

// A configuration file of `count` devices of a family; device i has R01 = 10 + i.
QString SaveFile(const test::TTempDir& dir, const QString& name, TDeviceType t, int count) {
  TDevicePropertiesList list(t, FamilyFactory());
  for (int i = 0; i < count; ++i) {
    TDeviceProperties* d = list.AddDevice();
    if (t == dtRDC210) d->MBItem(rdc210::R01)->SetIntValue(10 + i);
  }
  const QString file = dir.File(name);
  QString err;
  EXPECT_TRUE(list.SaveToFile(file, &err)) << err.toStdString();
  return file;
}

TEST(FileCompare, ChosenDeviceAndColumnName) {
  test::TTempDir dir;
  const QString store4 = SaveFile(dir, "Store4.kvset", dtRDC210, 3);
  const QString other = SaveFile(dir, "Other.kvset", dtRDC210, 1);
  TKelvantoFileComparer comparer{{store4, other}, {2, 0}};
  TComparedFiles files;
  QString err;
  ASSERT_TRUE(LoadComparedFiles(comparer, dtRDC210, FamilyFactory(), files, &err)) << err.toStdString();
  EXPECT_EQ(files.Names, (QStringList{"Store4. Device 2", "Other. Device 0"}));
  ASSERT_EQ(files.Devices->Count(), 2);
  // Device 2 counted from 0: the file's third device.
  EXPECT_EQ(files.Devices->Items(0)->MBItem(rdc210::R01)->IntValue(), 12);
  EXPECT_EQ(files.Devices->Items(1)->MBItem(rdc210::R01)->IntValue(), 10);

  // A choice beyond the file's devices takes its last one.
  comparer.FDeviceInFile = {7, 0};
  ASSERT_TRUE(LoadComparedFiles(comparer, dtRDC210, FamilyFactory(), files, &err));
  EXPECT_EQ(files.Names.front(), "Store4. Device 2");

  // A file that went away since it was chosen: a message, nothing compared.
  QFile::remove(other);
  TComparedFiles none;
  EXPECT_FALSE(LoadComparedFiles(comparer, dtRDC210, FamilyFactory(), none, &err));
  EXPECT_FALSE(err.isEmpty());
  EXPECT_FALSE(none.Devices);
}

TEST(FileCompare, SelectionRules) {
  test::TTempDir dir;
  const QString a = SaveFile(dir, "A.kvset", dtRDC210, 3);
  const QString b = SaveFile(dir, "B.kvset", dtRDC210, 1);
  const QString c = SaveFile(dir, "C.kvset", dtRDC210, 2);
  const QString valve = SaveFile(dir, "Valve.kvset", dtQVA, 1);

  TSelectFilesModel m;
  EXPECT_EQ(m.Family(), dtRDC210);
  // A QVA file while the RDC 210 is chosen is refused with the type message.
  EXPECT_EQ(m.AddFile(valve), QStringLiteral("Device in file:\n    %1\nIs of type QVA\nand not of required type RDC 210").arg(valve));
  EXPECT_EQ(m.Count(), 0);
  EXPECT_EQ(m.AddFile(dir.File("missing.kvset")), "File not found: " + dir.File("missing.kvset"));

  ASSERT_EQ(m.AddFile(a), "");
  QString err;
  int bad = 0;
  EXPECT_FALSE(m.Validate(&err, &bad));
  EXPECT_EQ(err, "Select at least 2 files to compare");
  ASSERT_EQ(m.AddFile(b), "");
  ASSERT_EQ(m.AddFile(c), "");
  EXPECT_TRUE(m.Validate(&err, &bad));

  // Device choices count from 0; a choice is kept within the file.
  EXPECT_EQ(m.DeviceChoices(0), (QStringList{"Device 0", "Device 1", "Device 2"}));
  EXPECT_EQ(m.DeviceChoices(1), (QStringList{"Device 0"}));
  m.SelectDevice(0, 9);
  EXPECT_EQ(m.Data(0).FSelected, 2);

  // Moving keeps the entry selected; the buttons act only where they can.
  EXPECT_FALSE(m.CanMoveUp(0));
  EXPECT_FALSE(m.CanMoveDown(2));
  EXPECT_FALSE(m.CanDelete(-1));
  EXPECT_EQ(m.MoveDown(0), 1);
  EXPECT_EQ(m.Files(), (QStringList{b, a, c}));
  EXPECT_EQ(m.Data(1).FSelected, 2);
  EXPECT_EQ(m.MoveUp(2), 1);
  EXPECT_EQ(m.Files(), (QStringList{b, c, a}));
  // Delete selects the following entry, or the last.
  EXPECT_EQ(m.DeleteFile(0), 0);
  EXPECT_EQ(m.DeleteFile(1), 0);
  EXPECT_EQ(m.Files(), (QStringList{c}));

  // The remembered list: a file gone is dropped silently, the first file sets the family.
  TKelvantoFileComparer remembered{{valve, dir.File("gone.kvset"), valve}, {0, 0, 5}};
  m.SetComparer(remembered);
  EXPECT_EQ(m.Family(), dtQVA);
  EXPECT_EQ(m.Files(), (QStringList{valve, valve}));
  EXPECT_EQ(m.Data(1).FSelected, 0);
  // OK finds a file that went away meanwhile and names it.
  QFile::remove(valve);
  EXPECT_FALSE(m.Validate(&err, &bad));
  EXPECT_EQ(err, "File not found: " + valve);
  EXPECT_EQ(bad, 0);
  // A family change empties the list.
  EXPECT_TRUE(m.FamilyChangeNeedsQuestion(dtRDC210));
  m.SetFamily(dtRDC210);
  EXPECT_EQ(m.Count(), 0);
}

TEST(FileCompare, CaseOfEnumerationTextsAndMissingRows) {
  auto a = TDeviceProperties::Create<test::TTestProperties>();
  auto b = TDeviceProperties::Create<test::TTestProperties>();
  TDevicePropertiesList devices(dtQVA, {}, false);
  devices.Add(a.get());
  devices.Add(b.get());
  // The same value whose text differs only in letter case marks nothing.
  a->MBItem(test::tlMode)->SetIntValue(1);
  b->MBItem(test::tlMode)->SetIntValue(1);
  b->MBItem(test::tlMode)->FillEnumFromString("0:OFF;1:COOL;2:HEAT");
  const auto find = [](const TSettingsComparison& c, const QString& code) -> const TCompareRow* {
    for (const TCompareRow& r : c.Parameters())
      if (r.Code == code) return &r;
    return nullptr;
  };
  {
    const TSettingsComparison c(devices);
    const TCompareRow* mode = find(c, "o02");
    ASSERT_NE(mode, nullptr);
    EXPECT_NE(mode->Values[0], mode->Values[1]);
    EXPECT_FALSE(mode->Differs);
    EXPECT_EQ(c.Differences(), 0);
  }
  // A row the second device does not have shows "-" there and differs.
  b->MBItem(test::tlSetpoint)->FIncluded = false;
  // The screen's status and action rows are left out.
  const int delay = a->Params()->IndexOfLabel("d01");
  const TSettingsComparison c(devices, {delay});
  const TCompareRow* setpoint = find(c, "r01");
  ASSERT_NE(setpoint, nullptr);
  EXPECT_EQ(setpoint->Values[1], "-");
  EXPECT_TRUE(setpoint->Differs);
  EXPECT_EQ(find(c, "d01"), nullptr);
}

}  // namespace
}  // namespace kv
