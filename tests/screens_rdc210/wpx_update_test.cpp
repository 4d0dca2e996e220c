// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "screens/rdc210/io/wpx_update_dlg.h"
#include "tests/support/test_support.h"
#include "widgets/visual_style.h"

using namespace kv;

namespace {
// Reads KV_SOURCE_DIR to find files in the source tree, and falls back to the current directory
// when it is unset.
QString SourceDir() { return qEnvironmentVariable("KV_SOURCE_DIR", QStringLiteral(".")); }

// A folder with the stand-in flashing program and a package.
struct TFlashFolder {
  // QTemporaryDir removes itself by default, so the folder and everything written into it go away
  // when the fixture goes out of scope.
  QTemporaryDir Dir;
  // Prepares the folder that ProgramDir will point at. It copies the script under the name
  // Tessaflash and adds a package file under the name that SetUpdateFile receives. The results of
  // the copy and the open are not checked.
  TFlashFolder() {
    QFile::copy(SourceDir() + "/tests/screens_rdc210/wpx_flash_standin.sh", Dir.filePath("Tessaflash"));
    // setPermissions replaces all permission bits, so the copy ends up readable and executable by
    // its owner only.
    QFile(Dir.filePath("Tessaflash")).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile pk(Dir.filePath("RDC 210.pk"));
    pk.open(QIODevice::WriteOnly);
    pk.write("package");
  }
  // Returns the lines of args.txt as arguments, skipping empty lines, and returns an empty list
  // when the file does not exist.
  QStringList Args() const {
    QFile f(Dir.filePath("args.txt"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  }
};
}  // namespace

// Runs one full successful update. It checks the confirmation question, the exact argument list,
// the output seen during and after the run, the order of the callbacks, and the final state.
TEST(WPXUpdateDialog, RunsTheFlashingProgramWithItsArgumentsAndShowsItsOutputLive) {
  TFlashFolder folder;
  TUpdateDeviceSoftwareDlg dlg;
  // Pins the default limit at 600000 ms, which is ten minutes, and checks that a new dialog's
  // update object starts with it.
  EXPECT_EQ(kWPXUpdateTimeoutMs, 600000);
  EXPECT_EQ(dlg.Update().TimeoutMs, kWPXUpdateTimeoutMs);
  TWPXSoftwareUpdate& u = dlg.Update();
  u.ProgramDir = folder.Dir.path();
  u.PortName = "/dev/ttyUSB0";
  u.Mode8E1 = true;
  u.ModbusAddr = 17;
  QStringList events;
  // Each callback appends to events, so the final check proves the order before, disconnect,
  // after.
  u.OnBeforeDeviceSoftwareUpdate = [&](bool&) { events << "before"; };
  u.OnDisconnectModbus = [&] { events << "disconnect"; };
  u.OnAfterDeviceSoftwareUpdate = [&] { events << "after"; };
  QString question;
  // Records the question and agrees, so the update goes on without a real message box.
  dlg.OnConfirm = [&](const QString& q) {
    question = q;
    return true;
  };
  // Errors go into the same list, so any error breaks the expected event sequence.
  dlg.OnError = [&](const QString& e) { events << e; };
  dlg.SetUpdateFile("RDC 210.pk");
  dlg.show();
  EXPECT_TRUE(dlg.FilePanel()->isHidden());
  EXPECT_TRUE(dlg.findChild<QLabel*>("LblLatestVersion")->text().endsWith(": 2.10"));

  // Half-way through, the first line is in the dialog and the dialog cannot be left.
  QString midText;
  // Starts as true, so a timer that never fires also makes the check on it fail.
  bool midCloseEnabled = true;
  // Fires while the click below is still running the update, which requires the update to process
  // events as it goes. This samples the text and the Close button mid-run.
  QTimer::singleShot(600, &dlg, [&] {
    midText = dlg.Output()->toPlainText();
    midCloseEnabled = dlg.CloseButton()->isEnabled();
  });
  // The checks that follow see the finished run, because the click returns only after the program
  // has ended.
  QTest::mouseClick(dlg.UpdateButton(), Qt::LeftButton);
  EXPECT_TRUE(question.startsWith("This will upen a new window.\r\n\r\nPlease do NOT:")) << question.toStdString();
  EXPECT_TRUE(midText.contains("Connecting to -/dev/ttyUSB0")) << midText.toStdString();
  EXPECT_FALSE(midText.contains("Programming done"));
  EXPECT_FALSE(midCloseEnabled);
  // The port gets a leading dash and Mode8E1 adds -mode8E1. The address 17 follows -nodeid, and
  // the package path comes last as a single argument despite its blank.
  EXPECT_EQ(folder.Args(),
            (QStringList{"-/dev/ttyUSB0", "-mode8E1", "-nodeid", "17", folder.Dir.filePath("RDC 210.pk")}));
  const QString out = dlg.Output()->toPlainText();
  EXPECT_TRUE(out.contains("Erasing flash"));  // its error output too
  EXPECT_TRUE(out.contains("Programming done"));
  EXPECT_EQ(dlg.StatusLabel()->text(), "Done updating the device software. You can now close this dialog");
  EXPECT_TRUE(dlg.IsUpdated());
  EXPECT_TRUE(dlg.CloseButton()->isEnabled());
  EXPECT_EQ(events, (QStringList{"before", "disconnect", "after"}));

  // Screenshots are taken only when KV_SCREENSHOT_DIR is set: one light image and one dark image,
  // each after a 100 ms wait so the style is painted. The light style is restored afterwards for
  // later tests.
  if (const QString dir = qEnvironmentVariable("KV_SCREENSHOT_DIR"); !dir.isEmpty()) {
    for (bool dark : {false, true}) {
      ApplyVisualStyle(QString::fromLatin1(dark ? kStyleDark : kStyleLight));
      QTest::qWait(100);
      dlg.grab().save(QString("%1/wpx-update-%2.png").arg(dir, dark ? "dark" : "light"));
    }
    ApplyVisualStyle(QString::fromLatin1(kStyleLight));
  }
}

// Checks the error path when the program outlives TimeoutMs. The error is reported before
// OnReconnectModbus runs, and the dialog ends not updated but closable.
TEST(WPXUpdateDialog, AProgramThatOverrunsItsTimeIsStoppedAndTheLinkCheckedAgain) {
  TFlashFolder folder;
  // Adds a file named hang beside the script. With TimeoutMs cut to 1500, the run must still end
  // under the 10000 ms bound checked below.
  QFile hang(folder.Dir.filePath("hang"));
  ASSERT_TRUE(hang.open(QIODevice::WriteOnly));
  hang.write("30");
  hang.close();
  TUpdateDeviceSoftwareDlg dlg;
  TWPXSoftwareUpdate& u = dlg.Update();
  u.ProgramDir = folder.Dir.path();
  u.PortName = "/dev/ttyUSB0";
  u.TimeoutMs = 1500;  // the real limit is ten minutes
  QStringList events;
  u.OnReconnectModbus = [&] { events << "reconnect"; };
  dlg.OnConfirm = [](const QString&) { return true; };
  dlg.OnError = [&](const QString& e) { events << e; };
  // An empty file name keeps the file panel visible, so the package path is typed into EdtFile
  // instead.
  dlg.SetUpdateFile(QString());
  EXPECT_FALSE(dlg.FilePanel()->isHidden());
  dlg.findChild<QLineEdit*>("EdtFile")->setText(folder.Dir.filePath("RDC 210.pk"));
  QElapsedTimer t;
  t.start();
  // Calls RunUpdate directly, without the button; it returns only after the run has ended.
  dlg.RunUpdate();
  EXPECT_LT(t.elapsed(), 10000);
  EXPECT_EQ(events, (QStringList{"Cannot execute device software update program", "reconnect"}));
  EXPECT_EQ(folder.Args().value(1), "-nodeid");  // no parity word without even parity
  EXPECT_EQ(dlg.StatusLabel()->text(), "Error updating device software. You can now close this dialog");
  EXPECT_FALSE(dlg.IsUpdated());
  EXPECT_TRUE(dlg.CloseButton()->isEnabled());

  // A missing package is told before anything starts.
  events.clear();
  // Reuses the same dialog. A nonexistent package yields only the missing-file error, with no
  // reconnect callback.
  dlg.findChild<QLineEdit*>("EdtFile")->setText(folder.Dir.filePath("missing.pk"));
  dlg.RunUpdate();
  EXPECT_EQ(events, (QStringList{"Cannot find device software update file"}));
}
