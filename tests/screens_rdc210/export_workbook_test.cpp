// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "devices/rdc210/rdc210_properties.h"
#include "model/process_state.h"
#include "screens/rdc210/io/frame_export.h"
#include "screens/rdc210/io/frame_io_config.h"
#include "tests/support/test_support.h"
#include "widgets/grid.h"

using namespace kv;


// Exports three devices into one workbook through TFrameExport's callbacks. The file name found on
// the first call comes back through fileName, so the question is asked once, and only the call
// flagged last opens the file. A device number of 0 with null grids gives unnumbered sheet names.
// An empty answer writes nothing, and a file name filled in by the caller skips the question.
TEST(ExportWorkbook, ThreeDevicesGiveNineSheetsWithOneFileDialog) {
  SetOffline(false);
  SetCurrentDeviceVersion(2, 5);
  QTemporaryDir dir;
  const QString target = dir.filePath("plant.xlsx");
  int asked = 0;
  QStringList opened;
  QString fileName;
  TFrameExport exporter;
  exporter.OnAskFileName = [&](const QString&) {
    ++asked;
    return target;
  };
  exporter.OnOpenFile = [&](const QString& f) { opened << f; };
  // Any error the exporter reports fails the test.
  exporter.OnError = [](const QString& m) { ADD_FAILURE() << m.toStdString(); };
  QImage valve(60, 40, QImage::Format_RGB32);
  valve.fill(Qt::blue);
  for (int n = 1; n <= 3; ++n) {
    auto device = CreateRDC210FamilyProperties(dtRDC210);
    // The array is indexed by TIOKind, and frames[0] to frames[3] are passed in that order below.
    TFrameIOConfig frames[4];
    for (TIOKind k : {ioDigitalIn, ioDigitalOut, ioAnalogIn, ioAnalogOut}) {
      frames[k].SetHandler(device->IOHandler(k));
      bool tooMany, wrong;
      frames[k].SetIO(tooMany, wrong);
    }
    // n numbers the sheets and the serial ("SN2" for n=2). The final flag is true only for the
    // third device.
    ASSERT_TRUE(exporter.ExportToExcel(valve, n, fileName, frames[0].Grid(), frames[1].Grid(), frames[2].Grid(),
                                       frames[3].Grid(), 28, QString("SN%1").arg(n), "3", "2.05", {},
                                       device->ParamHandler(), dtRDC210, n == 3))
        << n;
    EXPECT_EQ(fileName, target);
    EXPECT_EQ(opened.size(), n == 3 ? 1 : 0) << n;  // opened once, after the last device
  }
  EXPECT_EQ(asked, 1);
  const QStringList sheets = test::ReadWorkbookSheets(target);
  QStringList titles;
  // Each sheet string starts with its title before the first '|', e.g. "Parameters 1|Label ID|..."
  // gives "Parameters 1".
  for (const QString& s : sheets) titles << s.section('|', 0, 0);
  EXPECT_EQ(titles, (QStringList{"Valve Configuration 1", "Parameters 1", "IO Configuration 1", "Valve Configuration 2",
                                 "Parameters 2", "IO Configuration 2", "Valve Configuration 3", "Parameters 3",
                                 "IO Configuration 3"}))
      << sheets.join('\n').toStdString();
  ASSERT_EQ(sheets.size(), 9);
  EXPECT_TRUE(sheets[1].contains("|Label ID|Parameter name|")) << sheets[1].left(300).toStdString();
  // Index 4 is "Parameters 2", so it carries that device's serial "SN2".
  EXPECT_TRUE(sheets[4].contains("|SN|Controller info|SN2|"));
  EXPECT_TRUE(sheets[2].contains("|Digital inputs|Active at|Function|"));
  EXPECT_TRUE(sheets[2].contains("|Analog inputs|Function|Type|Min|Max|"));
  EXPECT_TRUE(sheets[0].contains("|Valve configuration:"));

  // A single device: plain names, its own question, opened at once; a cancelled choice
  // writes nothing.
  auto one = CreateRDC210FamilyProperties(dtRDC210);
  QString single;
  exporter.OnAskFileName = [&](const QString&) { return QString(); };
  // Number 0 and null grids export a single device. The empty answer makes the call return false.
  EXPECT_FALSE(exporter.ExportToExcel(valve, 0, single, nullptr, nullptr, nullptr, nullptr, 0, "", "", "", {},
                                      one->ParamHandler(), dtRDC210, true));
  exporter.OnAskFileName = [&](const QString&) { return dir.filePath("one.xlsx"); };
  ASSERT_TRUE(exporter.ExportToExcel(valve, 0, single, nullptr, nullptr, nullptr, nullptr, 0, "", "", "", {},
                                     one->ParamHandler(), dtRDC210, false));
  QStringList oneTitles;
  for (const QString& s : test::ReadWorkbookSheets(single)) oneTitles << s.section('|', 0, 0);
  EXPECT_EQ(oneTitles, (QStringList{"Valve Configuration", "Parameters", "IO Configuration"}));
  // One opening from the third device and one from this single export, although its last flag was
  // false.
  EXPECT_EQ(opened.size(), 2);

  // A workbook the caller chose already (the main window asks first) is not asked again.
  int askedAgain = 0;
  // An empty answer would cancel, so a successful export with askedAgain still 0 proves that no
  // question was asked.
  exporter.OnAskFileName = [&](const QString&) {
    ++askedAgain;
    return QString();
  };
  QString chosen = dir.filePath("chosen.xlsx");
  ASSERT_TRUE(exporter.ExportToExcel(valve, 0, chosen, nullptr, nullptr, nullptr, nullptr, 0, "", "", "", {},
                                     one->ParamHandler(), dtRDC210, true));
  EXPECT_EQ(askedAgain, 0);
  EXPECT_EQ(chosen, dir.filePath("chosen.xlsx"));
  EXPECT_EQ(test::ReadWorkbookSheets(chosen).size(), 3);
  SetOffline(true);
}
