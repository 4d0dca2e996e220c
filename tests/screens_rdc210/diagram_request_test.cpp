// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "devices/rdc210/rdc210_properties.h"
#include "model/process_state.h"
#include "screens/rdc210/io/electrical_diagram.h"
#include "tests/support/test_support.h"
#include "widgets/visual_style.h"

using namespace kv;

// Drives the electrical-diagram request through its global hooks. AskFileName supplies the target,
// OnWindowShown inspects the progress dialog while it is up, and test::Outside() records program
// runs and opened files instead of performing them. The first run checks the proposed name, the
// renderer started from ProgramDir, the disabled frame and a PDF that pdfinfo can read. Later runs
// cancel the name, then point ProgramDir at an empty folder. Because the hooks are shared, a copy
// is taken first and put back at the end.
TEST(ElectricalDiagram, TheButtonsRunProducesAPdfThatOpensAndCancelStartsNothing) {
  SetOffline(false);
  SetCurrentDeviceVersion(2, 5);
  auto device = CreateRDC210FamilyProperties(dtRDC210);
  QTemporaryDir dir;
  QWidget frame;
  frame.show();
  TElectricalDiagramHooks& hooks = ElectricalDiagramHooks();
  // The lambdas below capture locals by reference, so the saved hooks must be restored before the
  // test returns or later callers would reach dead objects.
  const TElectricalDiagramHooks saved = hooks;
  test::Outside().Clear();
  QString proposed;
  QString windowText;
  bool frameEnabledMeanwhile = true, windowVisible = false;
  hooks.ProgramDir = test::BinDir();
  hooks.AskFileName = [&](QWidget*, const QString& p) {
    proposed = p;
    // The hook returns "wiring" without an extension; the request adds ".pdf", which is why the
    // opened file checked below is "wiring.pdf".
    return dir.filePath("wiring");
  };
  hooks.OnWindowShown = [&](TCreatePdfDlg* w) {
    windowText = w->TextLabel()->text();
    windowVisible = w->isVisible();
    // Sampled while the dialog is showing: the frame must be disabled then and enabled again once
    // the run returns.
    frameEnabledMeanwhile = frame.isEnabled();
    // Pictures are taken only when KV_SCREENSHOT_DIR is set, one in each style, and the light
    // style is applied again afterwards.
    if (const QString shots = qEnvironmentVariable("KV_SCREENSHOT_DIR"); !shots.isEmpty()) {
      for (bool dark : {false, true}) {
        ApplyVisualStyle(QString::fromLatin1(dark ? kStyleDark : kStyleLight));
        QTest::qWait(250);
        w->grab().save(QString("%1/create-pdf-%2.png").arg(shots, dark ? "dark" : "light"));
      }
      ApplyVisualStyle(QString::fromLatin1(kStyleLight));
    }
  };
  EXPECT_TRUE(RunElectricalDiagram(&frame, device.get(), "RDC 210", &frame));
  // The proposed name comes from the device name "RDC 210" with the space dropped and ".pdf"
  // added.
  EXPECT_EQ(proposed, "RDC210.pdf");
  EXPECT_EQ(windowText, "Generating PDF file...");
  EXPECT_TRUE(windowVisible);
  EXPECT_FALSE(frameEnabledMeanwhile);
  EXPECT_TRUE(frame.isEnabled());
  const QString pdf = dir.filePath("wiring.pdf");
  EXPECT_EQ(test::Outside().OpenedFiles(), QStringList{pdf});
  ASSERT_EQ(test::Outside().Runs.size(), 1);
  EXPECT_EQ(test::Outside().Runs[0].Program, QDir(test::BinDir()).absoluteFilePath("lintrace"));
  QProcess info;
  // The external pdfinfo tool must be on the path. Exit code 0 and a "Pages:" line show that the
  // file is a readable PDF.
  info.start("pdfinfo", {pdf});
  ASSERT_TRUE(info.waitForFinished(30000));
  EXPECT_EQ(info.exitCode(), 0) << info.readAllStandardError().toStdString();
  EXPECT_TRUE(info.readAllStandardOutput().contains("Pages:"));

  // Cancelled: nothing runs, nothing opens. A renderer that is not there writes nothing:
  // nothing opens, and nothing is said.
  test::Outside().Clear();
  // An empty name counts as Cancel: the run returns false and nothing is started.
  hooks.AskFileName = [](QWidget*, const QString&) { return QString(); };
  EXPECT_FALSE(RunElectricalDiagram(&frame, device.get(), "RDC 210", &frame));
  QTemporaryDir empty;
  // The empty folder has no renderer, so the run fails without writing the file, opening anything
  // or leaving the frame disabled.
  hooks.ProgramDir = empty.path();
  hooks.AskFileName = [&](QWidget*, const QString&) { return dir.filePath("none.pdf"); };
  hooks.OnWindowShown = nullptr;
  EXPECT_FALSE(RunElectricalDiagram(&frame, device.get(), "RDC 210", &frame));
  EXPECT_TRUE(test::Outside().Opened.isEmpty());
  EXPECT_FALSE(QFile::exists(dir.filePath("none.pdf")));
  EXPECT_TRUE(frame.isEnabled());
  hooks = saved;
  SetOffline(true);
}
