// SPDX-License-Identifier: GPL-3.0-or-later
// The preview, proof and history windows of a write, offscreen, with plans, read-backs
// and log entries made against a simulated RDC210 on loopback TCP.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "devices/device_family_registry.h"
#include "devices/rdc210/rdc210_catalogue.h"
#include "devices/rdc210/rdc210_labels.h"
#include "operations/identify.h"
#include "operations/read_settings.h"
#include "operations/write_preview.h"
#include "shell/ui/write_history_dlg.h"
#include "shell/ui/write_preview_dlg.h"
#include "shell/ui/write_review.h"
#include "tests/support/loopback_link.h"
#include "tests/support/test_support.h"
#include "tools/ui/compare_settings_dlg.h"
#include "widgets/export_to_excel_menu.h"
#include "widgets/grid.h"
#include "widgets/visual_style.h"

namespace kv {
namespace {

int Register(int label) { return rdc210::ParameterRows()[size_t(label)].Register; }

QString Cell(TKvGrid* g, int row, int col) { return g->Model()->index(row, col).data().toString(); }

// A picture of a window in both styles, when KV_SCREENSHOT_DIR names a folder.
void Shoot(QWidget* w, const QString& name) {
  const QString dir = qEnvironmentVariable("KV_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  w->show();
  for (const char* style : {"Orrimet", "Onyx Blue"}) {
    ApplyVisualStyle(QLatin1String(style));
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QTest::qWait(50);
    w->grab().save(QStringLiteral("%1/%2-%3.png").arg(dir, name, style[0] == 'O' && style[1] == 'r' ? "light" : "dark"));
  }
  ApplyVisualStyle(QStringLiteral("Orrimet"));
}

class WriteDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override { qputenv("KELVANTO_DEVSIM_COMMISSIONING_PASSWORD", "123"); }

  void Start(const QStringList& extra = {}) {
    QString err;
    ASSERT_TRUE(FSim.Start(QStringList{"--tcp", "127.0.0.1:0", "--family", "rdc210", "--version", "2.05", "--freeze",
                                       "--log", FSim.LogFile()} +
                               extra,
                           1, &err))
        << err.toStdString();
    test::UseLoopbackTcp(FHandler, FSim.TcpPort());
    FLink.FTcp = true;
    FLink.FAddress = 0x7F000001u;
    FLink.FTcpPort = FSim.TcpPort();
    FLink.Connect();
    FId = IdentifyForTransfer(FLink, dtRDC210);
    // The document: the factory settings with a new thermostat reference and high air alarm.
    FDoc = CreateFamilyProperties(dtRDC210, FId.Version);
    ReadSettings(*FDoc, FLink);
    FDoc->MBItem(rdc210::T03)->FValue = 4.5f;
    FDoc->MBItem(rdc210::B02)->FValue = 10.0f;
    TCommissioningPasswordCheck check;
    FPlan = PlanWrite(*FDoc, ReadWriteState(*FDoc, FLink), "123", false, check);
    ASSERT_TRUE(FPlan.Ok()) << FPlan.Problems.join('\n').toStdString();
    FSnapshot = ReadDeviceForPreview(*FDoc, FLink);
  }

  test::TDevSim FSim;
  TModbusConnectionHandler FHandler;
  TDeviceLink FLink{FHandler};
  TDeviceIdentity FId;
  std::unique_ptr<TDeviceProperties> FDoc;
  TWritePlan FPlan;
  TDeviceSnapshot FSnapshot;
  test::TTempDir FDir;
};

// The preview shows the two changes first and marked, with device and new values and
// units; ticking "Write only the rows that differ" turns the equal rows into rows left
// out; Write hands the choice back, and the narrowed plan sends exactly those rows.
TEST_F(WriteDialogsTest, PreviewShowsTheChangesAndTheChoiceOfOnlyThose) {
  Start();
  const TWritePreview preview(FPlan, *FDoc, FSnapshot.Device.get(), FSnapshot.IOAsRead);
  TWritePreviewDlg dlg(preview, QStringLiteral("RDC 210 at 127.0.0.1"));
  dlg.show();
  TKvGrid* g = dlg.Grid();
  EXPECT_EQ(Cell(g, 0, 2), QStringLiteral("Device value"));
  QStringList first{Cell(g, 1, 0), Cell(g, 2, 0)};
  first.sort();
  EXPECT_EQ(first, (QStringList{"B02", "T03"}));
  const int t03 = Cell(g, 1, 0) == QLatin1String("T03") ? 1 : 2;
  EXPECT_EQ(Cell(g, t03, 2), QStringLiteral("2.0 °C"));
  EXPECT_EQ(Cell(g, t03, 3), QStringLiteral("4.5 °C"));
  EXPECT_EQ(g->Model()->index(t03, 3).data(Qt::BackgroundRole).value<QColor>(), TCompareSettingsDlg::DifferColor());
  EXPECT_NE(g->Model()->index(3, 3).data(Qt::BackgroundRole).value<QColor>(), TCompareSettingsDlg::DifferColor());
  EXPECT_EQ(Cell(g, 3, 4), QStringLiteral("Equal to the device's value"));
  auto* summary = dlg.findChild<QLabel*>(QStringLiteral("LblSummary"));
  EXPECT_TRUE(summary->text().contains(QLatin1String("2 of them change"))) << summary->text().toStdString();
  for (int r = 1; r < g->Model()->rowCount(); ++r) EXPECT_NE(Cell(g, r, 0), QStringLiteral("G09"));

  auto* only = dlg.findChild<QCheckBox*>(QStringLiteral("CBOnlyChanged"));
  ASSERT_NE(only, nullptr);
  EXPECT_FALSE(only->isChecked()) << "the full write stays the default";
  Shoot(&dlg, QStringLiteral("write-preview"));
  QTest::mouseClick(only, Qt::LeftButton, {}, QPoint(4, only->height() / 2));
  EXPECT_TRUE(only->isChecked());
  EXPECT_EQ(Cell(g, 3, 4), QStringLiteral("Not written: equal to the device's value"));
  EXPECT_TRUE(summary->text().startsWith(QLatin1String("2 rows will be written"))) << summary->text().toStdString();
  QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("BtnWrite")), Qt::LeftButton);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  ASSERT_TRUE(dlg.OnlyChanged());

  RestrictPlanToChanges(FPlan, preview);
  FSim.ClearLog();
  EXPECT_TRUE(ExecuteWritePlan(FPlan, FLink).isEmpty());
  QStringList writes;
  for (const QString& r : FSim.Requests())
    if (r.contains(QLatin1String("fc=16")) || r.contains(QLatin1String("fc=6"))) writes << r.section(' ', 2, 2);
  writes.sort();
  EXPECT_EQ(writes, (QStringList{QStringLiteral("start=%1").arg(Register(rdc210::T03)),
                                 QStringLiteral("start=%1").arg(Register(rdc210::B02)), QStringLiteral("start=3470")}));
}

// A controller that keeps at most 6.0 °C: the proof lists that row alone, in the
// comparison's colour, and says how many differ; the history shows both writes of the
// log, filters them, names a line cut by a crash, and goes out to a workbook.
TEST_F(WriteDialogsTest, ProofAndHistoryOfAClampedWrite) {
  Start({"--fault", QStringLiteral("0:clamp:60@%1").arg(Register(rdc210::B02))});
  const TWritePreview preview(FPlan, *FDoc, FSnapshot.Device.get(), FSnapshot.IOAsRead);
  ASSERT_TRUE(ExecuteWritePlan(FPlan, FLink).isEmpty());
  const std::vector<TWriteDifference> differences = VerifyWrite(FPlan, FLink);
  TWriteProofDlg proof(differences, QStringLiteral("RDC 210 at 127.0.0.1"));
  proof.show();
  EXPECT_EQ(proof.windowTitle(), QStringLiteral("Written; 1 row differs"));
  TKvGrid* g = proof.Grid();
  ASSERT_EQ(g->Model()->rowCount(), 2);
  EXPECT_EQ(Cell(g, 1, 0), QStringLiteral("B02"));
  EXPECT_EQ(Cell(g, 1, 2), QStringLiteral("10.0 °C"));
  EXPECT_EQ(Cell(g, 1, 3), QStringLiteral("6.0 °C"));
  EXPECT_EQ(g->Model()->index(1, 3).data(Qt::BackgroundRole).value<QColor>(), TCompareSettingsDlg::DifferColor());
  Shoot(&proof, QStringLiteral("write-proof"));

  // The log of this user: this write, one to another controller a week ago, and a line
  // cut in the middle by a crash.
  const QString logFile = FDir.File(QStringLiteral("WriteLog.jsonl"));
  const TWriteLog log(logFile);
  TWriteTarget target;
  target.Family = dtRDC210;
  target.Serial = FId.SerialNumber;
  target.Software = FId.SWVersion;
  target.File = QStringLiteral("store4.kvset");
  SetTargetLink(target, FLink);
  TWriteLogEntry older = MakeWriteLogEntry(target, FPlan, preview, {}, std::nullopt);
  older.Serial = QStringLiteral("04123456");
  older.Time = QDateTime::currentDateTime().addDays(-7);
  ASSERT_TRUE(log.Append(older));
  {
    QFile f(logFile);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("{\"time\":\"2026-03-");
  }
  ASSERT_TRUE(log.Append(MakeWriteLogEntry(target, FPlan, preview, {}, differences)));

  TWriteHistoryDlg history(logFile);
  history.show();
  EXPECT_EQ(history.Shown().size(), 2u);
  auto* problems = history.findChild<QLabel*>(QStringLiteral("LblProblems"));
  EXPECT_TRUE(problems->isVisible());
  EXPECT_TRUE(problems->text().contains(QLatin1String("line 2: "))) << problems->text().toStdString();
  TKvGrid* hg = history.Grid();
  int b02 = -1;
  for (int r = 1; r < hg->Model()->rowCount(); ++r)
    if (Cell(hg, r, 3) == FId.SerialNumber && Cell(hg, r, 8) == QLatin1String("B02")) b02 = r;
  ASSERT_GT(b02, 0);
  EXPECT_EQ(Cell(hg, b02, 10), QStringLiteral("8.0"));
  EXPECT_EQ(Cell(hg, b02, 11), QStringLiteral("10.0"));
  EXPECT_EQ(Cell(hg, b02, 14), QStringLiteral("6.0"));
  EXPECT_EQ(Cell(hg, b02, 13), QStringLiteral("Written; 1 row differs"));
  EXPECT_EQ(hg->Model()->index(b02, 0).data(Qt::BackgroundRole).value<QColor>(), TCompareSettingsDlg::DifferColor());
  Shoot(&history, QStringLiteral("write-history"));
  // A write of all settings sends many rows unchanged: they are shown on request only.
  EXPECT_EQ(hg->Model()->rowCount(), 1 + 2 * 2);
  auto* changedOnly = history.findChild<QCheckBox*>(QStringLiteral("CBChangedOnly"));
  changedOnly->setChecked(false);
  EXPECT_GT(hg->Model()->rowCount(), 1 + 2 * 2);
  bool t04 = false;
  for (int r = 1; r < hg->Model()->rowCount(); ++r) t04 = t04 || Cell(hg, r, 8) == QLatin1String("T04");
  EXPECT_TRUE(t04);
  changedOnly->setChecked(true);

  // The serial number typed, then the period.
  auto* serial = history.findChild<QComboBox*>(QStringLiteral("CBSerial"));
  serial->lineEdit()->setFocus();
  QTest::keyClicks(serial->lineEdit(), QStringLiteral("04123456"));
  ASSERT_EQ(history.Shown().size(), 1u);
  EXPECT_EQ(history.Shown()[0].Serial, QStringLiteral("04123456"));
  serial->lineEdit()->clear();
  EXPECT_EQ(history.Shown().size(), 2u);
  history.findChild<QDateEdit*>(QStringLiteral("DESince"))->setDate(QDate::currentDate().addDays(-1));
  history.findChild<QCheckBox*>(QStringLiteral("CBSince"))->setChecked(true);
  ASSERT_EQ(history.Shown().size(), 1u);
  EXPECT_EQ(history.Shown()[0].Serial, FId.SerialNumber);

  // As every grid's export: a new workbook, opened in the spreadsheet program.
  QString opened;
  hg->ExportMenu()->Exporter().OnOpenFile = [&](const QString& f) { opened = f; };
  QTest::mouseClick(history.findChild<QPushButton*>(QStringLiteral("BtnExport")), Qt::LeftButton);
  ASSERT_TRUE(QFile::exists(opened)) << opened.toStdString();
  const QString sheets = test::ReadWorkbookSheets(opened).join(QLatin1Char('\n'));
  EXPECT_TRUE(sheets.contains(QLatin1String("B02"))) << sheets.toStdString();
  EXPECT_TRUE(sheets.contains(FId.SerialNumber)) << sheets.toStdString();
  EXPECT_FALSE(sheets.contains(QLatin1String("04123456"))) << "only the writes shown";
}

// The steps around a write as the program takes them: Cancel in the preview sends
// nothing and logs nothing; "only the rows that differ" sends those; the read-back of a
// clamped row shows the proof and the sync text says so; each write is one log entry.
TEST_F(WriteDialogsTest, ReviewCancelSendsNothingAndAWriteIsProvedAndLogged) {
  Start({"--fault", QStringLiteral("0:clamp:60@%1").arg(Register(rdc210::B02))});
  TWriteTarget target;
  target.Family = dtRDC210;
  target.Serial = FId.SerialNumber;
  SetTargetLink(target, FLink);
  TWriteReview review;
  review.LogFile = FDir.File(QStringLiteral("WriteLog.jsonl"));
  QStringList shown;
  bool onlyChanged = false;
  int answer = QDialog::Rejected;
  review.ExecDialog = [&](QDialog& d) {
    shown << d.objectName();
    if (auto* only = d.findChild<QCheckBox*>(QStringLiteral("CBOnlyChanged"))) only->setChecked(onlyChanged);
    return d.objectName() == QLatin1String("WritePreviewDlg") ? answer : int(QDialog::Rejected);
  };
  auto writes = [&] {
    QStringList w;
    for (const QString& r : FSim.Requests())
      if (r.contains(QLatin1String("fc=16")) || r.contains(QLatin1String("fc=6"))) w << r.section(' ', 2, 2);
    w.sort();
    return w;
  };

  FSim.ClearLog();
  EXPECT_FALSE(review.BeforeWrite(FPlan, FLink, target));
  EXPECT_EQ(shown, QStringList{QStringLiteral("WritePreviewDlg")});
  EXPECT_TRUE(writes().isEmpty());
  EXPECT_TRUE(TWriteLog(review.LogFile).Load().Entries.empty()) << "a cancelled write is not logged";

  shown.clear();
  onlyChanged = true;
  answer = QDialog::Accepted;
  ASSERT_TRUE(review.BeforeWrite(FPlan, FLink, target));
  EXPECT_TRUE(FPlan.OnlyChanged);
  FSim.ClearLog();
  const QStringList failures = ExecuteWritePlan(FPlan, FLink);
  ASSERT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
  EXPECT_EQ(writes(), (QStringList{QStringLiteral("start=%1").arg(Register(rdc210::T03)),
                                   QStringLiteral("start=%1").arg(Register(rdc210::B02)), QStringLiteral("start=3470")}));
  EXPECT_EQ(review.AfterWrite(FPlan, FLink, failures), QStringLiteral("Written; 1 row differs"));
  EXPECT_EQ(shown, (QStringList{QStringLiteral("WritePreviewDlg"), QStringLiteral("WriteProofDlg")}));
  const TWriteLogLoad load = TWriteLog(review.LogFile).Load();
  ASSERT_EQ(load.Entries.size(), 1u);
  const TWriteLogEntry& e = load.Entries[0];
  ASSERT_EQ(e.Rows.size(), 2u);
  EXPECT_EQ(e.Rows[0].Code, QStringLiteral("T03"));
  EXPECT_EQ(e.Rows[0].Old, std::optional<QString>(QStringLiteral("2.0")));
  EXPECT_EQ(e.Rows[0].New, QStringLiteral("4.5"));
  EXPECT_EQ(e.Verified, std::optional<bool>(false));
  ASSERT_EQ(e.Differences.size(), 1u);
  EXPECT_EQ(e.Differences[0].Read, QStringLiteral("6.0"));
}

}  // namespace
}  // namespace kv
