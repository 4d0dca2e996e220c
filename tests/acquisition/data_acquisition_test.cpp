// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <limits>

#include "acquisition/data_acquisition_device.h"
#include "acquisition/export_data_options.h"
#include "base/ini_file.h"
#include "tests/acquisition/acq_test_util.h"
#include "tests/support/test_support.h"

namespace kv {
namespace {

using test::Days;

// Compares names without the temporary folder, which differs on every run.
QString Base(const QString& fileName) { return QFileInfo(fileName).fileName(); }
// INI text as the program writes it: CR LF line ends.
std::string Crlf(std::string s) {
  // Lets expected INI texts use \n: each one becomes CR LF, as in the written files.
  std::string out;
  for (char c : s) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

TEST(AcqFileNames, StartNamesAndRollOverBoundaries) {
  struct Case {
    TNewFileEvery Every;
    double Start;
    const char* First;     // description file at start
    double Sample;         // a sample after the first boundary
    const char* Second;    // description file after the roll-over
  };
  // A day boundary is the next midnight and a week boundary the next Monday 00:00, so a start on
  // Sunday 23:59 rolls over a minute later; with nfeNever the name carries only the start date and
  // time.
  const Case cases[] = {
      {nfeDay, Days(2024, 3, 5, 14, 7), "Store 4. From 2024-03-05 14_07 To 2024-03-06.kvacq",
       Days(2024, 3, 6, 0, 0, 40), "Store 4. From 2024-03-06 00_00 To 2024-03-07.kvacq"},
      // Started on a Monday: the first boundary is the Monday a week later.
      {nfeWeek, Days(2024, 3, 4, 10, 0), "Store 4. From 2024-03-04 10_00 To 2024-03-11.kvacq",
       Days(2024, 3, 11, 0, 2), "Store 4. From 2024-03-11 00_00 To 2024-03-18.kvacq"},
      {nfeWeek, Days(2024, 3, 10, 23, 59), "Store 4. From 2024-03-10 23_59 To 2024-03-11.kvacq",
       Days(2024, 3, 11, 0, 1), "Store 4. From 2024-03-11 00_00 To 2024-03-18.kvacq"},
      {nfeNever, Days(2024, 3, 5, 9, 3), "Store 4. 2024-03-05. 09_03.kvacq", Days(2024, 3, 9), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.First);
    test::TTempDir dir;
    TModbusParameterList params;
    TModbusItem* p = test::AddParam(params, "r01", 100);
    TDataAcquisitionDeviceList list;
    list.FProjectName = "Store 4";
    list.FAutoStoreFolder = dir.Path();
    list.FNewFileEvery = c.Every;
    // Fixes the clock the list names its files by, so the names do not depend on when the test
    // runs.
    list.FNow = [&] { return c.Start; };
    list.Add(1, "A", 0)->AddItem(p);
    int renamed = 0;
    // Counts notices: one for the name given at start and one more for each roll-over.
    list.FOnFileNameChanged = [&](TDataAcquisitionDeviceList*) { ++renamed; };
    ASSERT_TRUE(list.Start(true, QString(), 120)) << list.LastError().toStdString();
    EXPECT_EQ(Base(list.FFileName), c.First);
    EXPECT_EQ(list.FFilePath, dir.Path() + "/");
    // Each device's sample file takes the description file's base plus its two-digit device index.
    EXPECT_EQ(Base(list.SampleFileName(0)), QString(c.First).replace(".kvacq", ". 00.kvsmp"));
    EXPECT_TRUE(QFile::exists(list.FFileName));
    // One row a second after start stays before the boundary; the next row, at c.Sample, lies past
    // it.
    ASSERT_TRUE(list.NewTime(c.Start + 1.0 / 86400));
    ASSERT_TRUE(list.NewTime(c.Sample));
    if (c.Second) {
      EXPECT_EQ(Base(list.FFileName), c.Second);
      EXPECT_EQ(renamed, 2);
      EXPECT_TRUE(QFile::exists(list.FFileName));
    } else {
      EXPECT_EQ(Base(list.FFileName), c.First);
      EXPECT_EQ(renamed, 1);
    }
    ASSERT_TRUE(list.Stop());
    // The first sample file keeps the row before the boundary, the new one the row after.
    const qint64 record = 8 + 4;
    // A row is an 8-byte time stamp plus a 4-byte value per curve, so 12 bytes; without a
    // roll-over both rows stay in the first file, giving 24.
    EXPECT_EQ(QFileInfo(dir.File(QString(c.First).replace(".kvacq", ". 00.kvsmp"))).size(),
              c.Second ? record : 2 * record);
    if (c.Second) EXPECT_EQ(QFileInfo(list.SampleFileName(0)).size(), record);
  }
}

TEST(AcqFileNames, UserChosenNameTurnsRollOverOff) {
  test::TTempDir dir;
  TDataAcquisitionDeviceList list;
  list.FAutoStoreData = false;
  list.Add(1, "A", 0);
  list.Add(2, "B", 1);
  // A file name given at Start turns roll-over off and supplies the base for the sample files,
  // here "my run" plus ". 01" for the second device.
  ASSERT_TRUE(list.Start(true, dir.File("my run.kvacq"), 120));
  EXPECT_EQ(list.FNewFileEvery, nfeNever);
  EXPECT_EQ(list.FBaseFileName, "my run");
  EXPECT_EQ(list.SampleFileName(1), dir.File("my run. 01.kvsmp"));
  // A device without curves still records its time stamps.
  ASSERT_TRUE(list.NewTime(Days(2030, 1, 1)));
  ASSERT_TRUE(list.Stop());
  // Only the 8-byte time stamp is written, as the device has no curves.
  EXPECT_EQ(QFileInfo(list.SampleFileName(1)).size(), 8);
}

TEST(AcqFiles, SampleFileReachesDiskEvery120Rows) {
  test::TTempDir dir;
  TModbusParameterList params;
  TDataAcquisitionDevice d(1, "A", 0);
  for (int i = 0; i < 3; ++i) d.AddItem(test::AddParam(params, QString::number(i), uint16_t(i)));
  const QString file = dir.File("d. 00.kvsmp");
  ASSERT_TRUE(d.Start(true, file, 120));
  // Three curves make a row of 8 + 3 × 4 = 20 bytes, and the buffer holds 120 rows, 2400 bytes.
  EXPECT_EQ(d.FBufferSize, 120 * 20);
  for (int i = 0; i < 250; ++i) ASSERT_TRUE(d.NewTime(false, QString(), Days(2024, 1, 1) + i / 86400.0));
  // After 250 rows, two full buffers of 120 rows have reached the file, 4800 bytes; the last 10
  // rows wait in memory until Stop writes them, making 5000.
  EXPECT_EQ(QFileInfo(file).size(), 240 * 20);
  ASSERT_TRUE(d.Stop());
  EXPECT_EQ(QFileInfo(file).size(), 250 * 20);
  // A file that cannot be created is reported with the system's reason.
  EXPECT_FALSE(d.Start(true, dir.File("no/such/folder.kvsmp"), 120));
  EXPECT_FALSE(d.LastError().isEmpty());
}

TEST(AcqFiles, DescriptionFileTextAndLoadBack) {
  test::TTempDir dir;
  TModbusParameterList params;
  TModbusItem* a = test::AddParam(params, "r01", 100, 1, mptScaledFloat);
  TModbusItem* b = test::AddParam(params, "r02", 101);
  TDataAcquisitionDeviceList list;
  list.FAutoStoreData = false;
  list.FProjectName = "Cold room";
  TDataAcquisitionDevice* d = list.Add(7, "RDC 7", 3);
  TDataAcquisitionItem* ca = d->AddItem(a);
  // Colours are stored as 0x00BBGGRR: 0x112233 is written as 0x332211, that is Color=3351057,
  // while 0x00FF00 stays 65280.
  ca->SetColor(0x112233);
  ca->SetLineWidth(4);
  TDataAcquisitionItem* cb = d->AddItem(b);
  cb->SetTitle("Valve");
  cb->SetColor(0x00FF00);
  cb->SetActive(false);
  std::vector<std::pair<QString, int>> hooks;
  // The hook adds its own section, which the file shows after the device sections.
  list.FOnWriteDataConfig = [&](TDataAcquisitionDeviceList*, TIniFile& ini) { ini.WriteInteger("Plots", "NumPlots", 0); };
  const QString file = dir.File("rec.kvacq");
  ASSERT_TRUE(list.Start(true, file, 120));
  a->FValue = 2.5f;
  b->FValue = 7;
  // Two rows a second apart; b is not changed, so it records 7 in both.
  list.NewTime(Days(2024, 1, 2, 3, 4, 5));
  a->FValue = -1.25f;
  list.NewTime(Days(2024, 1, 2, 3, 4, 6));
  list.Stop();

  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Curve 0 has no title of its own and is written with its item's name; curve 1 keeps the default
  // width 3.
  EXPECT_EQ(f.readAll().toStdString(),
            Crlf("[General]\nNumDevices=1\nProjectName=Cold room\nNewFileEvery=nfeNever\n\n"
            "[Device_0]\nDeviceAddress=7\nDeviceIndex=3\nDeviceName=RDC 7\nNumCurves=2\n\n"
            "[Device_0_Curve_0]\nTitle=r01 name\nColor=3351057\nWidth=4\nActive=1\n\n"
            "[Device_0_Curve_1]\nTitle=Valve\nColor=65280\nWidth=3\nActive=0\n\n"
                 "[Plots]\nNumPlots=0\n"));

  TDataAcquisitionDeviceList loaded;
  bool sawHook = false, done = false;
  // The read hook sees the section that the write hook added.
  loaded.FOnReadDataConfig = [&](TDataAcquisitionDeviceList*, const TIniFile& ini) {
    sawHook = ini.SectionExists("Plots");
  };
  loaded.FOnDoneLoading.Add([&](TDataAcquisitionDeviceList*) { done = true; });
  ASSERT_TRUE(loaded.LoadFile(file));
  EXPECT_TRUE(sawHook);
  EXPECT_TRUE(done);
  ASSERT_EQ(loaded.Count(), 1);
  const TDataAcquisitionDevice* l = loaded.Items(0);
  EXPECT_EQ(l->FDeviceAddress, 7u);
  EXPECT_EQ(l->FDeviceIndex, 3);
  EXPECT_EQ(l->FDeviceName, "RDC 7");
  ASSERT_EQ(l->Count(), 2);
  EXPECT_EQ(l->Items(0)->Title(), "r01 name");
  EXPECT_EQ(l->Items(0)->Color(), 0x112233u);
  EXPECT_EQ(l->Items(0)->LineWidth(), 4);
  EXPECT_FALSE(l->Items(1)->Active());
  EXPECT_EQ(l->Items(1)->Title(), "Valve");
  ASSERT_EQ(l->Items(0)->NumPoints(), 2u);
  EXPECT_FLOAT_EQ(l->Items(0)->Value(0), 2.5f);
  EXPECT_FLOAT_EQ(l->Items(0)->Value(1), -1.25f);
  EXPECT_FLOAT_EQ(l->Items(1)->Value(1), 7);
  EXPECT_DOUBLE_EQ(l->Items(1)->Time(1), Days(2024, 1, 2, 3, 4, 6));
  EXPECT_FALSE(l->FLoading);
  // The maximum over the loaded values 2.5 and -1.25.
  EXPECT_EQ(l->Items(0)->GetMaxValue(), 2.5f);
}

// The devices' sample files load side by side; a missing one still ends the load at its
// device, and the devices after it stay empty although their files are there.
TEST(AcqFiles, MissingSampleFileEndsTheLoadAtItsDevice) {
  test::TTempDir dir;
  TModbusParameterList params;
  TModbusItem* a = test::AddParam(params, "r01", 100);
  TDataAcquisitionDeviceList list;
  list.FAutoStoreData = false;
  // Three devices share one parameter, so each of the files ". 00" to ". 02" gets the same five
  // rows.
  for (int k = 0; k < 3; ++k) list.Add(uint32_t(k + 1), QStringLiteral("D%1").arg(k), k)->AddItem(a);
  const QString file = dir.File("three.kvacq");
  ASSERT_TRUE(list.Start(true, file, 120));
  for (int i = 0; i < 5; ++i) {
    a->FValue = float(i);
    list.NewTime(Days(2024, 1, 2) + i / 86400.0);
  }
  list.Stop();

  TDataAcquisitionDeviceList all;
  ASSERT_TRUE(all.LoadFile(file));
  for (int k = 0; k < 3; ++k) EXPECT_EQ(all.Items(k)->Samples().Count(), 5u) << k;

  // Removes the second device's file only.
  ASSERT_TRUE(QFile::remove(dir.File("three. 01.kvsmp")));
  TDataAcquisitionDeviceList cut;
  ASSERT_TRUE(cut.LoadFile(file));
  // The first device still loads all five rows, the last with value 4.
  EXPECT_EQ(cut.Items(0)->Samples().Count(), 5u);
  EXPECT_FLOAT_EQ(cut.Items(0)->Samples().LastValue(0), 4.0f);
  EXPECT_FALSE(cut.Items(1)->LastError().isEmpty());
  EXPECT_EQ(cut.Items(1)->Samples().Count(), 0u);
  EXPECT_EQ(cut.Items(2)->Samples().Count(), 0u);
  // No device, loaded or not, is left running once the load ends.
  for (int k = 0; k < 3; ++k) EXPECT_FALSE(cut.Items(k)->FRunning) << k;
}

TEST(AcqFiles, SettingsFileRestoresByLabelWithinTheConfiguration) {
  TModbusParameterList p1, p2;
  TModbusItem* r1 = test::AddParam(p1, "r01", 100);
  test::AddParam(p1, "r02", 101);
  TModbusItem* r3 = test::AddParam(p1, "r03", 102);
  test::AddParam(p2, "r01", 100);
  TIniFile ini;
  // "R03" matches label r03 regardless of case, and "gone" matches no item and is dropped.
  ini.SetText(
      "[General]\nNumDevices=3\nNewFileEvery=nfeWeek\n"
      "[Device_0]\nNumCurves=3\n"
      "[Device_0_Curve_0]\nMBLabel=R03\nWidth=5\n"
      "[Device_0_Curve_1]\nMBLabel=gone\nColor=255\nWidth=1\n"
      "[Device_0_Curve_2]\nMBLabel=r01\nColor=16711680\nWidth=2\n"
      "[Device_1]\nNumCurves=1\n[Device_1_Curve_0]\nMBLabel=r01\n"
      "[Device_2]\nNumCurves=1\n[Device_2_Curve_0]\nMBLabel=r01\n");
  TDataAcquisitionDeviceList list;
  list.Add(99, "old", 0);
  // The old device "old" is replaced, and device names come from position, not from the file.
  list.ReadSettingsConfig({{11, &p1}, {12, &p2}}, ini);
  EXPECT_EQ(list.FNewFileEvery, nfeWeek);
  ASSERT_EQ(list.Count(), 2);  // the configuration has only two devices
  const TDataAcquisitionDevice* d = list.Items(0);
  EXPECT_EQ(d->FDeviceName, "Device 1");
  EXPECT_EQ(d->FDeviceAddress, 11u);  // from the configuration, not the file
  EXPECT_EQ(list.Items(1)->FDeviceIndex, 1);
  // With "gone" dropped, r03 and r01 remain, in file order.
  ASSERT_EQ(d->Count(), 2);
  EXPECT_EQ(d->Items(0)->FModbusItem, r3);
  // Without a colour in the file a curve keeps the palette colour it started with.
  const uint32_t paletteColour = d->Items(0)->Color();
  EXPECT_NE(paletteColour, 0u);
  EXPECT_EQ(d->Items(0)->Title(), "r03 name");
  EXPECT_EQ(d->Items(0)->LineWidth(), 5);
  EXPECT_EQ(d->Items(1)->FModbusItem, r1);
  // 16711680 is 0xFF0000, blue in that order, held as RGB 0x0000FF.
  EXPECT_EQ(d->Items(1)->Color(), 0x0000FFu);  // 0x00BBGGRR in the file
  // Only items that end up with a curve are marked as acquired; r02 never had one.
  EXPECT_TRUE(r1->FInDataAcquision);
  EXPECT_FALSE(p1.Items(1)->FInDataAcquision);

  TIniFile out;
  // Written back with each item's own label (r03 rather than R03), the palette colour converted to
  // file order, and width 3 where the file gave none.
  list.WriteSettingsConfig(out);
  EXPECT_EQ(out.GetText(),
            Crlf("[General]\nNumDevices=2\nNewFileEvery=nfeWeek\n\n[Device_0]\nNumCurves=2\n\n"
            "[Device_0_Curve_0]\nMBLabel=r03\nColor=" + std::to_string(RgbToFileColor(paletteColour)) +
            "\nWidth=5\n\n"
            "[Device_0_Curve_1]\nMBLabel=r01\nColor=16711680\nWidth=2\n\n"
            "[Device_1]\nNumCurves=1\n\n[Device_1_Curve_0]\nMBLabel=r01\nColor=" +
            std::to_string(RgbToFileColor(list.Items(1)->Items(0)->Color())) + "\nWidth=3\n"));
}

// The curve owns its look: the device item keeps none, so two curves of one item in two
// devices style apart, and a curve's title follows the item's name until it is set.
TEST(AcqItems, CurveStyleBelongsToTheCurve) {
  TModbusParameterList params;
  TModbusItem* a = test::AddParam(params, "r01", 100);
  TModbusItem* b = test::AddParam(params, "r02", 101);
  TDataAcquisitionDevice d1(1, "A", 0), d2(2, "B", 1);
  TDataAcquisitionItem* ca = d1.AddItem(a);
  TDataAcquisitionItem* cb = d1.AddItem(b);
  TDataAcquisitionItem* other = d2.AddItem(a);
  // Consecutive curves take consecutive palette colours; the default width is 3 for a curve with
  // an item and 2 for one without.
  EXPECT_NE(ca->Color(), cb->Color());  // the palette cycles
  EXPECT_EQ(ca->LineWidth(), 3);
  EXPECT_EQ(d1.AddItem(nullptr)->LineWidth(), 2);
  ca->SetColor(0x112233);
  ca->SetLineWidth(5);
  ca->SetTitle("Room");
  EXPECT_EQ(other->Title(), "r01 name");
  a->FName = "Air";
  EXPECT_EQ(other->Title(), "Air");
  EXPECT_EQ(ca->Title(), "Room");
  ca->SetTitle(QString());
  // An empty title makes the curve follow the item's name again.
  EXPECT_EQ(ca->Title(), "Air");
}

TEST(AcqItems, EditedValueIsTakenOverOnlyBeyondTheTolerance) {
  TModbusParameterList params;
  TModbusItem* p = test::AddParam(params, "r01", 100, 1, mptScaledFloat);
  TModbusItem* ro = test::AddParam(params, "r02", 101);
  // A read-only parameter cannot be edited, so its new value is never taken over.
  ro->FRO = true;
  TDataAcquisitionDevice d(1, "A", 0);
  TDataAcquisitionItem* c = d.AddItem(p);
  TDataAcquisitionItem* r = d.AddItem(ro);
  p->FValue = 1000;
  c->Start();
  EXPECT_TRUE(c->CanEditParam());
  EXPECT_FALSE(r->CanEditParam());
  struct Step {
    float NewValue;
    bool Changed;
  };
  // Tolerance max(min(|a|,|b|) * 1e-4, 1e-4): 0.1 at 1000.
  for (Step s : {Step{1000.09f, false}, Step{1000.2f, true}, Step{0.00005f, true}}) {
    // Each step is measured against 1000: 1000.09 is 0.09 off, inside the 0.1 tolerance; 1000.2 is
    // 0.2 off; 0.00005 gets a tolerance of 1e-4 but is about 1000 off.
    c->SetNewValue(s.NewValue);
    d.CheckIfValuesChanged();
    EXPECT_EQ(bool(c->FValueChanged), s.Changed) << s.NewValue;
  }
  r->SetNewValue(5);
  d.CheckIfValuesChanged();
  EXPECT_FALSE(r->FValueChanged);

  c->SetNewValue(12.5f);
  d.CheckIfValuesChanged();
  float seenOld = 0, seenNew = 0;
  c->FOnValueChanged.Add([&](TDataAcquisitionItem*, TModbusItem*, float nv, float ov) {
    seenNew = nv;
    seenOld = ov;
  });
  // Starts non-empty to show that GetChangedValues replaces the list rather than appending to it.
  TLabelList regs{99};
  EXPECT_TRUE(d.GetChangedValues(regs));
  EXPECT_EQ(regs, TLabelList{p->FWPXIndex});
  EXPECT_FLOAT_EQ(p->FValue, 12.5f);
  EXPECT_FALSE(c->FHasNewValue);
  // The note waits for the write: written, it tells the old and the new value.
  EXPECT_FLOAT_EQ(seenNew, 0);
  d.ValuesWritten(true);
  EXPECT_FLOAT_EQ(seenOld, 1000);
  EXPECT_FLOAT_EQ(seenNew, 12.5f);
  // A write that was refused or failed leaves no note.
  seenNew = 0;
  c->SetNewValue(20);
  d.CheckIfValuesChanged();
  EXPECT_TRUE(d.GetChangedValues(regs));
  // After the refused write, even a later successful one reports nothing, and no changed value
  // remains to send.
  d.ValuesWritten(false);
  d.ValuesWritten(true);
  EXPECT_FLOAT_EQ(seenNew, 0);
  EXPECT_FALSE(d.GetChangedValues(regs));

  // An invalid raw value shows as -300 in the recorded data.
  p->FRawValue = kInvalidRawValue;
  EXPECT_FLOAT_EQ(c->GetDataValue(), -300);
}

TEST(AcqItems, ReadGroupsPerKindOverConsecutiveAddresses) {
  TModbusParameterList params;
  TModBusIOList io;
  TDataAcquisitionDevice d(1, "A", 0);
  // Added out of order, the groups come back sorted by address, with consecutive addresses in one
  // group and 105 and 110 each alone.
  for (uint16_t a : {105, 101, 102, 100, 110}) d.AddItem(test::AddParam(params, QString::number(a), a));
  d.AddItem(io.AddDI({.WPXLabel = "d1", .Name = "DI 1", .ModbusAddress = 300}));
  // A curve without an item adds no address to any group; the discrete input forms a group of its
  // own kind, and analog outputs have none.
  d.AddItem(nullptr);
  ASSERT_TRUE(d.Start(false, QString(), 120));
  auto addresses = [&](TModbusItemType kind) {
    std::vector<std::vector<int>> out;
    for (const TModbusItemGroup* g : d.GetReadParamGroupList(kind)) {
      out.emplace_back();
      for (const TModbusItem* it : *g) out.back().push_back(it->FAddr);
    }
    return out;
  };
  EXPECT_EQ(addresses(mitParam), (std::vector<std::vector<int>>{{100, 101, 102}, {105}, {110}}));
  EXPECT_EQ(addresses(mitDI), (std::vector<std::vector<int>>{{300}}));
  EXPECT_TRUE(addresses(mitAO).empty());
}

TEST(AcqExportOptions, IniSectionKeepsWhatIsEmptyOrUnknown) {
  TExportDataOptions o;
  o.TimeFormat = etfCustom;
  o.ColDelimiter = ecdCustom;
  o.CustomDelim = '|';
  TIniFile ini;
  o.WriteToIni(ini);
  // Options left at their defaults are written too, among them Range and the custom format.
  EXPECT_EQ(ini.GetText(),
            Crlf("[ExportDataOptions]\nTimeFormat=etfCustom\nColDelimiter=ecdCustom\nRange=erAll\n"
            "CustomFormat=yyyy/mm/dd hh:nn:ss\nCustomDelim=|\n"));
  TExportDataOptions r;
  r.CustomDelim = '#';
  // Empty keys and an unknown name are written over the saved section before it is read into fresh
  // options.
  ini.WriteString("ExportDataOptions", "CustomDelim", "");
  ini.WriteString("ExportDataOptions", "Range", "erSometimes");
  ini.WriteString("ExportDataOptions", "TimeFormat", "");
  r.TimeFormat = etfSeconds;
  r.Range = erCustom;
  r.ReadFromIni(ini);
  EXPECT_EQ(r.ColDelimiter, ecdCustom);
  EXPECT_EQ(r.Delimiter(), QChar('#'));  // an empty key keeps the character
  EXPECT_EQ(r.TimeFormat, etfSeconds);   // an empty key keeps the value
  EXPECT_EQ(r.Range, erAll);             // an unknown name falls back to the default
}

TEST(AcqExportOptions, TimeColumnFormats) {
  TExportDataOptions o;
  o.FromDateTime = Days(2024, 3, 5, 14, 0, 0);
  const double t = Days(2024, 3, 5, 14, 2, 3);
  o.TimeFormat = etfSeconds;
  // Seconds since FromDateTime: 14:02:03 minus 14:00:00 is 123.
  EXPECT_EQ(o.DateTimeValue(t), "123");
  o.TimeFormat = etfSample;
  o.InitSamples();
  // A running sample count from 1, starting over at InitSamples and advancing on each call.
  EXPECT_EQ(o.DateTimeValue(t), "1");
  EXPECT_EQ(o.DateTimeValue(t), "2");
  o.TimeFormat = etfCustom;
  // The default custom format reads mm as the month and nn as the minutes.
  EXPECT_EQ(o.DateTimeValue(t), "2024/03/05 14:02:03");
  // The user's short date and long time (without a time zone, which recordings lack).
  o.TimeFormat = etfDefault;
  const QLocale loc = QLocale::system();
  QString timeFormat = loc.timeFormat(QLocale::LongFormat).remove('t').trimmed();
  EXPECT_EQ(o.DateTimeValue(t), loc.toString(QDate(2024, 3, 5), QLocale::ShortFormat) + " " +
                                    loc.toString(QTime(14, 2, 3), timeFormat));
  o.TimeFormat = etfCustom;
  o.CustomFormat = "d.m.yy h:mm 'at' zzz";
  // After h, mm means minutes (02), while a lone m is the month (3); 'at' is quoted literal text
  // and zzz gives the milliseconds.
  EXPECT_EQ(o.DateTimeValue(t), "5.3.24 14:02 at 000");
}

class AcqExport : public ::testing::Test {
 protected:
  // Two devices with one curve each, rows one second apart from 14:00:00, with a = 1.25 i + 0.01
  // and b = -i.
  void Record(int rows) {
    a = test::AddParam(params, "r01", 100, 1, mptScaledFloat);
    b = test::AddParam(params, "r02", 101);
    list.FAutoStoreData = false;
    list.Add(1, "A", 0)->AddItem(a);
    list.Add(2, "B", 1)->AddItem(b)->SetTitle("Valve");
    list.Start(false, QString(), 120);
    for (int i = 0; i < rows; ++i) {
      a->FValue = 1.25f * i + 0.01f;
      b->FValue = float(-i);
      list.NewTime(Days(2024, 3, 5, 14, 0, i));
    }
    list.Stop();
  }
  QByteArray Export(double from, double to, QString* error) {
    o.TimeFormat = etfSeconds;
    o.ColDelimiter = ecdSemicolon;
    o.FromDateTime = from;
    o.ToDateTime = to;
    const QString file = dir.File("out.csv");
    // Clears an earlier output so that RefusesRangesWithoutTwoRows can see that a refused export
    // created no file.
    QFile::remove(file);
    if (!ExportDataToText(list, o, file, error)) return QByteArray();
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }
  test::TTempDir dir;
  TModbusParameterList params;
  TModbusItem *a = nullptr, *b = nullptr;
  TDataAcquisitionDeviceList list;
  TExportDataOptions o;
};

TEST_F(AcqExport, RowsFromFirstAtOrAfterFromToFirstAtOrAfterTo) {
  Record(5);
  QString err;
  // Values carry the user's decimal separator.
  const QString expected = QString("Time;r01 name;Valve\r\n0;1.3;-1\r\n1;2.5;-2\r\n2;3.8;-3\r\n")
                               .replace('.', QLocale::system().decimalPoint());
  // From just after 14:00:00 the first row is i = 1, and the last is the first row at or after
  // just past 14:00:02, i = 3. The values 1.26, 2.51 and 3.76 show as 1.3, 2.5 and 3.8 with one
  // decimal, and the time column counts whole seconds after From, so about 0.99 s gives 0.
  EXPECT_EQ(QString::fromUtf8(Export(Days(2024, 3, 5, 14, 0, 0) + 1e-7, Days(2024, 3, 5, 14, 0, 2) + 1e-7, &err)),
            expected)
      << err.toStdString();
}

// Titles with the delimiter or quotes stay one column; a range that ends after the
// recording exports the rows inside it; rows whose time is no date-time (a damaged
// sample file) are left out and counted.
TEST_F(AcqExport, QuotedTitlesOpenEndedRangeAndBadTimes) {
  a = test::AddParam(params, "r01", 100);
  list.FAutoStoreData = false;
  TDataAcquisitionDevice* dev = list.Add(1, "A", 0);
  dev->AddItem(a)->SetTitle("Valve; \"main\"");
  list.Start(false, QString(), 120);
  const double t0 = Days(2024, 3, 5, 14);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  int i = 0;
  // Values 0 to 6 go with these times; the NaN, 1e300 and -1e18 rows carry no valid date-time.
  for (double t : {t0, t0 + 1 / 86400.0, nan, 1e300, -1e18, t0 + 4 / 86400.0, t0 + 5 / 86400.0}) {
    a->FValue = float(i++);
    list.NewTime(t);
  }
  list.Stop();
  o.TimeFormat = etfSeconds;
  o.ColDelimiter = ecdSemicolon;
  o.FromDateTime = t0 + 0.5 / 86400.0;
  o.ToDateTime = t0 + 1.0;  // a day after the end
  const QString file = dir.File("out.csv");
  QString err;
  size_t skipped = 99;
  ASSERT_TRUE(ExportDataToText(list, o, file, &err, &skipped)) << err.toStdString();
  // Exported are values 1, 5 and 6, at 0.5, 3.5 and 4.5 s after From, cut to whole seconds 0, 3
  // and 4.
  EXPECT_EQ(skipped, 3u);
  auto lines = [&] {
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
  };
  // The title is quoted as a whole, with its own quotes doubled.
  EXPECT_EQ(lines(), QStringList({"Time;\"Valve; \"\"main\"\"\"", "0;1", "3;5", "4;6", ""}));

  // A comma as delimiter and as decimal separator: the value stays one cell.
  o.ColDelimiter = ecdCustom;
  o.CustomDelim = QLocale::system().decimalPoint().at(0);
  a->FDecimals = 1;
  ASSERT_TRUE(ExportDataToText(list, o, file, &err, &skipped)) << err.toStdString();
  const QString d = QLocale::system().decimalPoint();
  // With one decimal, value 1 contains the separator and is therefore quoted; the whole time 0 is
  // not.
  EXPECT_EQ(lines().value(1), "0" + d + "\"1" + d + "0\"") << lines().join('|').toStdString();

  // A range that starts after the recording has no data.
  o.FromDateTime = t0 + 1.0;
  EXPECT_FALSE(ExportDataToText(list, o, file, &err, &skipped));
  EXPECT_EQ(err, "Specified time range does not contain any data.");
}

TEST_F(AcqExport, RefusesRangesWithoutTwoRows) {
  QString err;
  // The list is still empty here, so the message is the one for no data at all.
  Export(0, 1, &err);
  EXPECT_EQ(err, "No data to export found.");
  Record(1);
  const double t = Days(2024, 3, 5, 14);
  // A single row with From equal to To is refused, and the output file is not created.
  EXPECT_TRUE(Export(t, t, &err).isEmpty());
  EXPECT_EQ(err, "Specified time range does not contain any data.");
  EXPECT_FALSE(QFile::exists(dir.File("out.csv")));
}

}  // namespace
}  // namespace kv
