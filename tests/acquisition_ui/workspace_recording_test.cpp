// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QDateTimeEdit>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include "acquisition/ui/data_acquisition_grid.h"
#include "widgets/numerical_input.h"
#include "widgets/toggle_switch.h"
#include "acquisition/ui/frame_data_acquisition.h"
#include "acquisition/ui/plots/chart.h"
#include "acquisition/ui/plots/data_acquisition_plot_item.h"
#include "acquisition/ui/plots/data_acquisition_plot_list.h"
#include "devices/device_properties_list.h"
#include "widgets/visual_style.h"
#include "model/process_state.h"
#include "tests/devices/test_family.h"
#include "tests/modbus/modbus_test_util.h"
#include "tests/support/test_support.h"

using namespace kv;

namespace {

// The workspace over one small test controller: either on the simulator over loopback
// TCP, or in simulation mode without a device. Messages, questions, file names and the
// modal dialogs are answered by the test.
class Workspace : public ::testing::Test {
 protected:
  // Each test gets one device built by the test-properties factory. Connected is true only once
  // Connect has set Link, so tests that skip Connect need SetSimulation before Start is enabled.
  // Every question the frame asks is answered Yes. Errors are collected in Errors rather than
  // shown.
  void SetUp() override {
    SetCurrentDeviceVersion(1, 0);
    Devices = std::make_unique<TDevicePropertiesList>(
        dtQVA, [](TDevicePropertiesList*, TDeviceType) { return TDeviceProperties::Create<test::TTestProperties>(); });
    Devices->AddDevice();
    Conn.Connected = [this] { return Link != nullptr; };
    Conn.AddressToStr = [](quint32 a) { return QString::number(a); };
    Conn.StrToAddress = [](const QString& t) { return t.toUInt(); };
    Conn.Acq.SetDataAqDeviceAddress = [](uint32_t) {};
    F = Dlg.Frame();
    F->FOnError = [this](const QString& t) { Errors << t; };
    F->FOnAsk = [](const QString&) { return true; };
    // Every file dialog returns FileName whatever its caption or mode, so an empty FileName stands
    // for a cancelled dialog.
    F->FOnFileDialog = [this](const QString&, const QString&, const QString&, const QString&, bool) { return FileName; };
    F->FControlVisible = [](int) { return true; };
    // Dialogs are never shown. OnDialog fills in the dialog and accepts or rejects it, and the
    // frame gets d.result(). With no OnDialog set, the result stays at QDialog's initial value,
    // Rejected.
    F->FOnExecDialog = [this](QDialog& d) {
      if (OnDialog) OnDialog(d);
      return d.result();
    };
    F->SetMinSampleTime(100);
  }
  // Runs when a test ends early on a failed assertion while still recording, so the frame does not
  // go on acquiring during destruction.
  void TearDown() override {
    if (F->Running()) F->StopAcq(false);
  }

  // An ASSERT in a helper only returns from the helper, so a failed simulator start here does not
  // by itself stop the calling test.
  void Connect() {
    QString err;
    // Seeds the simulator's registers. The later tests read the delay as 30 min and expect its
    // write at start=102, which matches the third line.
    ASSERT_TRUE(Sim.StartTcp("100 1\n101 25\n102 30\n103 1\n", {}, &err)) << err.toStdString();
    Link = test::MakeTcpLink(Sim.TcpPort());
    Link->SetReadTimeout(1000);
    Link->SetTimeout(1000);
    // The same link serves both the device properties and the acquisition, so reads and writes of
    // one test go through one connection.
    Devices->Items(0)->SetMBHandler(Link.get());
    Conn.Acq.Link = Link.get();
  }
  // Tests that use Connect call it before Open, so the link is already in Conn when the frame is
  // set up.
  void Open() { F->SetupDataAcq(&Conn, &Acq, nullptr, nullptr, Devices.get()); }
  // A plot of every curve of the first device.
  TPlotDoc PlotOfAllCurves(const QString& title) {
    TPlotDoc plot;
    plot.Title = title;
    for (int k = 0; k < Acq.Items(0)->Count(); ++k) {
      TPlotItemDoc it;
      it.DeviceIdx = 0;
      it.ItemIdx = k;
      it.DataItem = Acq.Items(0)->Items(k);
      plot.Items.push_back(it);
    }
    return plot;
  }

  // "Select parameters" with the parameters of these codes checked.
  void Select(const QStringList& codes) {
    // The frame runs the selection dialog synchronously through FOnExecDialog, so the script must
    // be in place before the click. It is cleared afterwards so that later dialogs are not treated
    // as the selection dialog.
    OnDialog = [codes](QDialog& d) {
      // A reference dynamic_cast throws std::bad_cast if a different dialog arrives, so a wrong
      // dialog fails the test instead of being scripted blindly.
      auto& sel = dynamic_cast<TSelectParametersDlg&>(d);
      QListWidget* list = sel.PageList(0);
      for (int i = 0; i < list->count(); ++i)
        for (const QString& c : codes)
          if (list->item(i)->text().contains("Description of") && list->item(i)->text().contains(". " + c + ")"))
            list->item(i)->setCheckState(Qt::Checked);
      sel.accept();
    };
    QTest::mouseClick(F->BtnSelectParameters, Qt::LeftButton);
    OnDialog = nullptr;
  }
  // Returns 0 before anything is selected, so PumpUntil conditions can call it at any time.
  size_t Samples() const { return Acq.Count() ? Acq.Items(0)->Samples().Count() : 0; }

  // Members are destroyed in reverse order, so the dialog goes before the acquisition list,
  // connection, devices, link and simulator it refers to.
  test::TDevSim Sim;
  // Stays null until Connect. Conn.Connected depends on it.
  std::unique_ptr<TModbusConnectionHandler> Link;
  std::unique_ptr<TDevicePropertiesList> Devices;
  TWorkspaceConnection Conn;
  TDataAcquisitionDeviceList Acq;
  TDataAcquisitionDlg Dlg;
  TFrameDataAcquisition* F = nullptr;
  QStringList Errors;
  QString FileName;
  std::function<void(QDialog&)> OnDialog;
};

TEST_F(Workspace, StartChecksAutoStoreAndNeedsParameters) {
  Open();
  // Link is null and simulation is off here, so Start has nothing to run against.
  EXPECT_FALSE(F->BtnStart->isEnabled());  // neither connected nor simulating
  F->SetSimulation(true);
  EXPECT_TRUE(F->BtnStart->isEnabled());
  EXPECT_FALSE(F->GBAutoStore->isChecked());  // simulating clears auto-store
  QTest::mouseClick(F->BtnStart, Qt::LeftButton);
  // Start with an empty selection only reports the error and does not begin recording.
  EXPECT_EQ(Errors, QStringList{"No parameters included in Data Acquisition"});

  Select({"d01"});
  ASSERT_EQ(Acq.Count(), 1);
  F->GBAutoStore->setChecked(true);
  F->EdProjectName->setText("Cold room");
  // A folder made only of spaces counts as empty, so the text is trimmed before the check.
  F->EdAutoStoreFolder->setText("  ");
  Errors.clear();
  QTest::mouseClick(F->BtnStart, Qt::LeftButton);
  EXPECT_EQ(Errors, QStringList{"Auto store folder cannot be empty when \"Auto store\" is selected"});
  EXPECT_FALSE(F->Running());
  // Now both fields are blank, yet only the project-name message appears, so the name is checked
  // before the folder.
  F->EdProjectName->setText(" ");
  Errors.clear();
  QTest::mouseClick(F->BtnStart, Qt::LeftButton);
  EXPECT_EQ(Errors, QStringList{"Project name cannot be empty when \"Auto store\" is selected"});
  // The label keeps its mnemonic ampersand, and it stays "&Start" because no attempt got past
  // validation.
  EXPECT_EQ(F->BtnStart->text(), "&Start");
}

// Without auto-store, cancelling the save dialog still records (only shown); a value
// changed in a table goes to the device at the next cycle, comes back with the next read,
// and the notes say so.
TEST_F(Workspace, RecordingWithoutAFileAndATableEditReachesTheDevice) {
  Connect();
  Open();
  ASSERT_TRUE(F->BtnStart->isEnabled());
  Select({"d01", "r01"});
  ASSERT_EQ(Acq.Items(0)->Count(), 2);
  TDataAcquisitionGridItemList* t = F->Document().FGrids.Add("Values");
  // d01's position depends on the selection order. Of the two items, 1 - di is therefore the other
  // one, r01.
  const int di = Acq.Items(0)->IndexOfMBLabel("d01");
  ASSERT_GE(di, 0);
  t->AddGridItem(0, di);
  t->AddGridItem(0, 1 - di);
  // The grid frames exist only after a rebuild, so Frame(0) would not see the new table without
  // it.
  F->GridHandler->RebuildFrames();
  TFrameDataAcquisitionGrid* grid = F->GridHandler->Frame(0);
  EXPECT_EQ(grid->EditButton(0), nullptr);  // no editing while stopped

  F->GBAutoStore->setChecked(false);
  FileName.clear();  // the save dialog is cancelled
  QTest::mouseClick(F->BtnStart, Qt::LeftButton);
  ASSERT_TRUE(F->Running()) << Errors.join("\n").toStdString();
  // Cancelling the save dialog still starts the recording, and the label says nothing is stored.
  EXPECT_EQ(F->LblFileName->text(), "Data not saved.");
  EXPECT_TRUE(F->BtnExport->isEnabled());
  EXPECT_FALSE(F->PanelSettingsLeft->isEnabled());
  // Two samples guarantee at least one full read cycle has filled the table before its cells are
  // checked.
  ASSERT_TRUE(test::PumpUntil([&] { return Samples() >= 2; }, 8000));
  EXPECT_TRUE(F->LblStatus->text().contains("Last sample at")) << F->LblStatus->text().toStdString();
  // Row 1 holds the column headers and row 2 the first table item, d01. Its value 30 comes from
  // the simulator's seed.
  EXPECT_EQ(grid->Grid()->item(2, 1)->text(), "30 min");
  EXPECT_EQ(grid->Grid()->item(1, 0)->text(), "Parameter");

  QAbstractButton* edit = grid->EditButton(0);
  ASSERT_NE(edit, nullptr);
  // The dialog opens with the device's current 30 and a ceiling of 600. The new 45 is only sent
  // when the dialog is accepted.
  OnDialog = [](QDialog& d) {
    auto& e = dynamic_cast<TEditParamDlg&>(d);
    ASSERT_NE(e.FSpin, nullptr);
    EXPECT_EQ(e.FSpin->value(), 30);
    EXPECT_EQ(e.FSpin->maximum(), 600);
    e.FSpin->setValue(45);
    e.accept();
  };
  // Cleared so that only requests made after the edit are searched for the write.
  Sim.ClearLog();
  QTest::mouseClick(edit, Qt::LeftButton);
  TDataAcquisitionItem* delay = Acq.Items(0)->Items(di);
  ASSERT_TRUE(test::PumpUntil([&] { return F->MemoNotes->toPlainText().contains("changed from"); }, 8000));
  // The note records the old and new values with their unit, after a prefix the test does not pin
  // down.
  EXPECT_TRUE(F->MemoNotes->toPlainText().contains(": Delay changed from 30 min to 45 min"))
      << F->MemoNotes->toPlainText().toStdString();
  // Kept outside the lambda so that a write seen in one poll stays counted. Function codes 6 and
  // 16 are the Modbus single- and multiple-register writes.
  bool written = false;
  ASSERT_TRUE(test::PumpUntil([&] {
    for (const QString& r : Sim.Requests())
      written = written || ((r.contains("fc=6") || r.contains("fc=16")) && r.contains("start=102"));
    // The edit only counts as done when the device has been written and a later read brings 45
    // back into the samples.
    return written && delay->Samples().LastValue(delay->Column()) == 45.0f;
  }, 8000)) << Sim.Requests().join("\n").toStdString();
  // The table updates from the read-back sample, not from the dialog, so it may lag the write.
  ASSERT_TRUE(test::PumpUntil([&] { return grid->Grid()->item(2, 1)->text() == "45 min"; }, 4000));

  QTest::mouseClick(F->BtnStart, Qt::LeftButton);  // Stop, the question answered Yes
  EXPECT_FALSE(F->Running());
  EXPECT_EQ(F->BtnStart->text(), "&Start");
  // Editing is only offered while recording, so stopping removes the button again.
  EXPECT_EQ(grid->EditButton(0), nullptr);
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join("\n").toStdString();
}

// An edit whose write is refused (the password not given) reaches neither the device nor
// the notes, and the table shows the device's value again.
TEST_F(Workspace, ARefusedWriteIsNotNoted) {
  Connect();
  Open();
  int asked = 0;
  // Refuses every write-level check and counts how often the frame asked.
  F->SetOnValidUserLevelWrite([&](QObject*, bool& allowed) {
    ++asked;
    allowed = false;
  });
  Select({"d01"});
  TDataAcquisitionGridItemList* t = F->Document().FGrids.Add("Values");
  t->AddGridItem(0, 0);
  F->GridHandler->RebuildFrames();
  TFrameDataAcquisitionGrid* grid = F->GridHandler->Frame(0);
  F->GBAutoStore->setChecked(false);
  FileName.clear();
  QTest::mouseClick(F->BtnStart, Qt::LeftButton);
  ASSERT_TRUE(F->Running()) << Errors.join("\n").toStdString();
  ASSERT_TRUE(test::PumpUntil([&] { return Samples() >= 2; }, 8000));
  OnDialog = [](QDialog& d) {
    dynamic_cast<TEditParamDlg&>(d).FSpin->setValue(45);
    d.accept();
  };
  Sim.ClearLog();
  QTest::mouseClick(grid->EditButton(0), Qt::LeftButton);
  ASSERT_TRUE(test::PumpUntil([&] { return asked > 0; }, 8000));
  // Waiting two more samples after the refusal lets enough cycles pass that a write, had it been
  // sent, would be in the log.
  const size_t after = Samples();
  ASSERT_TRUE(test::PumpUntil([&] { return Samples() >= after + 2; }, 8000));
  for (const QString& r : Sim.Requests()) EXPECT_FALSE(r.contains("fc=6") || r.contains("fc=16")) << r.toStdString();
  EXPECT_FALSE(F->MemoNotes->toPlainText().contains("changed from")) << F->MemoNotes->toPlainText().toStdString();
  // The table shows the device's own 30 again instead of the refused 45.
  EXPECT_EQ(grid->Grid()->item(2, 1)->text(), "30 min");
  QTest::mouseClick(F->BtnStart, Qt::LeftButton);
  EXPECT_FALSE(F->Running());
}

// The export dialog refuses From = To; two exports in a row both number their samples
// from 1.
TEST_F(Workspace, ExportRefusesAnEmptyRangeAndNumbersEachExportFromOne) {
  Open();
  F->SetSimulation(true);
  Select({"d01", "r01"});
  QTest::mouseClick(F->BtnStart, Qt::LeftButton);
  ASSERT_TRUE(F->Running());
  // Four samples leave enough rows for the second export to check its first two data lines.
  ASSERT_TRUE(test::PumpUntil([&] { return Samples() >= 4; }, 8000));
  QTest::mouseClick(F->BtnStart, Qt::LeftButton);
  ASSERT_FALSE(F->Running());
  EXPECT_FALSE(F->ChkSimulate->isEnabled());  // stays disabled after the stop

  test::TTempDir dir;
  FileName = dir.File("out.csv");
  bool refused = false;
  // With From set equal to To, the dialog's own check rejects the accept, so its result is not
  // Accepted. A zero-length range gets the "later than" message.
  OnDialog = [&](QDialog& d) {
    auto& e = dynamic_cast<TExportDataDlg&>(d);
    e.FRbRange->setChecked(true);
    e.FDtTo->setDateTime(e.FDtFrom->dateTime());
    e.accept();
    refused = e.result() != QDialog::Accepted;
  };
  QTest::mouseClick(F->BtnExport, Qt::LeftButton);
  EXPECT_TRUE(refused);
  EXPECT_EQ(Errors, QStringList{"\"From\" time cannot be later than \"to\" time."});
  // A refused range writes nothing, even though FileName points into the temporary folder.
  EXPECT_FALSE(QFile::exists(FileName));

  Errors.clear();
  // Exports all samples, numbered by sample, with semicolons between fields.
  OnDialog = [](QDialog& d) {
    auto& e = dynamic_cast<TExportDataDlg&>(d);
    e.FRbAll->setChecked(true);
    e.FRbSample->setChecked(true);
    e.FRbSemicolon->setChecked(true);
    e.accept();
  };
  // The same file is exported twice. Both times the first data row starts at 1, so numbering does
  // not carry on from the earlier export.
  for (int run = 0; run < 2; ++run) {
    QTest::mouseClick(F->BtnExport, Qt::LeftButton);
    ASSERT_TRUE(Errors.isEmpty()) << Errors.join("\n").toStdString();
    QFile f(FileName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("Time;")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("1;")) << run << ": " << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("2;")) << run << ": " << lines[2].toStdString();
  }
}

// Notes: "Clear" keeps the lines, "Undo clear" brings them back framed by stars.
TEST_F(Workspace, NotesClearAndUndo) {
  Open();
  F->MemoNotes->setPlainText("one\ntwo");
  // "Clear" empties the editor but keeps the text for "Undo clear".
  QTest::mouseClick(F->BtnClearNotes, Qt::LeftButton);
  EXPECT_TRUE(F->MemoNotes->toPlainText().isEmpty());
  QTest::mouseClick(F->BtnUndoClear, Qt::LeftButton);
  const QStringList lines = F->MemoNotes->toPlainText().split('\n');
  // The restored text spans eight lines: a 90-star line first, and the old lines at positions 3
  // and 4.
  ASSERT_EQ(lines.size(), 8);
  EXPECT_EQ(lines[0], QString(90, '*'));
  EXPECT_EQ(lines.mid(3, 2), (QStringList{"one", "two"}));
}

}  // namespace

namespace {

// Screenshots for a person to look at: KV_SCREENSHOT_DIR names the folder. A simulated
// recording with one plot and one table, each page in both styles.
TEST_F(Workspace, ScreenshotsDuringASimulatedRecording) {
  const QString dir = qEnvironmentVariable("KV_SCREENSHOT_DIR");
  // Skipped unless a folder is given, so normal runs write no images.
  if (dir.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
  QDir().mkpath(dir);
  Open();
  F->SetSimulation(true);
  F->EdProjectName->setText("Cold room 3");
  Select({"r12", "r01", "d01", "o02"});
  const TPlotDoc plot = PlotOfAllCurves("Temperatures");
  auto* table = F->Document().FGrids.Add("Current values");
  // The first table lists every selected item. The second lists only item 1, so two frames are
  // drawn.
  for (int k = 0; k < Acq.Items(0)->Count(); ++k) table->AddGridItem(0, k);
  F->Document().FGrids.Add("Second")->AddGridItem(0, 1);
  F->PlotHandler->SetPlotDocs({plot});
  F->GridHandler->RebuildFrames();
  // A fixed size keeps the screenshots comparable between runs.
  Dlg.resize(1180, 760);
  Dlg.show();
  F->GBAutoStore->setChecked(false);
  QTest::mouseClick(F->BtnStart, Qt::LeftButton);
  ASSERT_TRUE(F->Running());
  // Forty samples give the plot a visible curve. Twenty seconds are allowed for them.
  ASSERT_TRUE(test::PumpUntil([&] { return Samples() >= 40; }, 20000));
  F->MemoNotes->appendPlainText("14.12.2026 16:00:00: Door opened for loading");
  for (const QString& style : {QStringLiteral("Orrimet"), QStringLiteral("Onyx Blue")}) {
    ASSERT_TRUE(ApplyVisualStyle(style));
    for (QWidget* page : {F->TabSettings, F->TabPlots, F->TabData, F->TabNotes}) {
      F->PCDataAcq->setCurrentWidget(page);
      // The condition is never true, so this just runs the event loop for 300 ms to let the page
      // repaint. The false result is ignored on purpose.
      test::PumpUntil([] { return false; }, 300);
      const QString file =
          QDir(dir).filePath("workspace_" + page->objectName() + "_" + QString(style).remove(' ') + ".png");
      EXPECT_TRUE(Dlg.grab().save(file));
    }
  }
  // Puts back the first style so later tests in the same process do not run under the second one.
  ApplyVisualStyle("Orrimet");
}

}  // namespace

namespace {

// A simulated recording stored automatically carries its tables and notes; the workspace in
// open-file mode hides the settings and data pages and restores them from the file.
TEST_F(Workspace, AutoStoredRecordingOpensWithItsTablesAndNotes) {
  // The recording is stored in a fresh temporary folder, so the file found afterwards can only be
  // this one.
  test::TTempDir dir;
  Open();
  F->SetSimulation(true);
  Select({"d01", "r01"});
  F->Document().FGrids.Add("Kept")->AddGridItem(0, 1);
  F->GridHandler->RebuildFrames();
  F->PlotHandler->SetPlotDocs({PlotOfAllCurves("Both")});
  F->GBAutoStore->setChecked(true);
  F->EdProjectName->setText("Room");
  F->EdAutoStoreFolder->setText(dir.Path());
  F->CmbNewFileEvery->setCurrentIndex(0);
  QTest::mouseClick(F->BtnStart, Qt::LeftButton);
  ASSERT_TRUE(F->Running()) << Errors.join("\n").toStdString();
  ASSERT_TRUE(test::PumpUntil([&] { return Samples() >= 3; }, 8000));
  F->MemoNotes->appendPlainText("door open");
  QTest::mouseClick(F->BtnStart, Qt::LeftButton);
  ASSERT_FALSE(F->Running());
  // After stopping, the acquisition list holds the path of the file that was written.
  const QString file = Acq.FFileName;
  ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
  EXPECT_TRUE(F->LblFileName->text().endsWith(QFileInfo(file).fileName()));

  // A second list and dialog read the file independently of the recording that wrote it.
  TDataAcquisitionDeviceList viewed;
  TDataAcquisitionDlg view;
  TFrameDataAcquisition* v = view.Frame();
  // The open dialog must ask for a .kvacq file to open, not to save. It answers with the stored
  // file.
  v->FOnFileDialog = [&](const QString& caption, const QString&, const QString&, const QString& ext, bool save) {
    EXPECT_EQ(caption, "Open measurements from file");
    EXPECT_EQ(ext, "kvacq");
    EXPECT_FALSE(save);
    return file;
  };
  v->SetupDataAcq(&Conn, &viewed, nullptr, nullptr, Devices.get());
  v->SetOpenFileMode(true);
  EXPECT_FALSE(v->PCDataAcq->isTabVisible(v->PCDataAcq->indexOf(v->TabSettings)));
  // Export has no data to work on until a file has been loaded.
  EXPECT_FALSE(v->BtnExport->isEnabled());
  QTest::mouseClick(v->BtnOpenFile, Qt::LeftButton);
  EXPECT_TRUE(v->BtnExport->isEnabled());
  ASSERT_EQ(viewed.Count(), 1);
  EXPECT_GE(viewed.Items(0)->Samples().Count(), 3u);
  ASSERT_EQ(v->Document().FGrids.Count(), 1);
  EXPECT_EQ(v->Document().FGrids.Items(0)->FTitle, "Kept");
  EXPECT_TRUE(v->MemoNotes->toPlainText().contains("door open"));
  EXPECT_TRUE(v->MemoNotes->isReadOnly());

  // Opened again, the plots there are are used again: they show the recording's curves
  // and nothing of what they showed before, and a plot the file does not have goes.
  const int plots = v->PlotHandler->PlotCount();
  ASSERT_GE(plots, 1);
  TDataAcquisitionPlotItemList* first = v->PlotHandler->Plot(0);
  const int curves = first->Count();
  ASSERT_GE(curves, 1);
  view.resize(1000, 700);
  view.show();
  v->PCDataAcq->setCurrentWidget(v->TabPlots);
  test::PumpUntil([] { return false; }, 100);
  // Puts a cursor in the middle of the plot. Reopening must hide it again.
  first->TrackCursor(QPointF(first->Chart()->axisRect()->center()));
  // A plot the file does not contain, which the next open has to remove.
  v->PlotHandler->AddPlot("Extra");
  QTest::mouseClick(v->BtnOpenFile, Qt::LeftButton);
  EXPECT_EQ(v->PlotHandler->PlotCount(), plots);
  EXPECT_EQ(v->PlotHandler->Plot(0), first);
  EXPECT_EQ(first->Count(), curves);
  // As many graphs as curves, so no graph from before the reopen is left behind.
  EXPECT_EQ(first->Chart()->plottableCount(), curves);
  // The chart's own left axis and one per curve.
  EXPECT_EQ(int(first->Chart()->axisRect()->axes(QCPAxis::atLeft).size()), curves + 1);
  EXPECT_FALSE(first->CursorVisible());
  // Waits until a redraw is no longer pending, so the reopened chart has been drawn.
  ASSERT_TRUE(test::PumpUntil([&] { return !first->Chart()->ReplotDue(); }, 2000));
}

// "Edit parameter" offers the editor of the parameter's type; an enumeration passes the
// position of the chosen text.
TEST_F(Workspace, EditParameterEditorsByType) {
  Open();
  F->SetSimulation(true);
  Select({"o02", "f01", "r01"});
  TDataAcquisitionDevice* d = Acq.Items(0);
  // Used directly without exec: SetValue builds the editor for the item's type, and GetValue
  // writes the choice back.
  TEditParamDlg e1;
  TDataAcquisitionItem* mode = d->Items(d->IndexOfMBLabel("o02"));
  e1.SetValue(mode);
  ASSERT_NE(e1.FCombo, nullptr);
  EXPECT_EQ(e1.FCombo->count(), 3);
  e1.FCombo->setCurrentIndex(1);
  // Choosing the second of the three entries stores its position, 1, as the new value and marks it
  // pending.
  ASSERT_TRUE(e1.GetValue(mode));
  EXPECT_TRUE(mode->FHasNewValue);
  EXPECT_EQ(float(mode->FNewValue), 1.0f);
  TEditParamDlg e2;
  e2.SetValue(d->Items(d->IndexOfMBLabel("f01")));
  ASSERT_NE(e2.FToggle, nullptr);
  TEditParamDlg e3;
  e3.SetValue(d->Items(d->IndexOfMBLabel("r01")));
  ASSERT_NE(e3.FNumInput, nullptr);
  ASSERT_NE(e3.FLblUnit, nullptr);
}

// "Setup data tables": the buttons follow the selection, delete asks with the name,
// moving reorders the tables.
TEST_F(Workspace, SetupDataTablesButtonsDeleteAndMove) {
  Open();
  F->SetSimulation(true);
  Select({"d01"});
  TDataAcquisitionGridList& grids = F->Document().FGrids;
  grids.Add("A")->AddGridItem(0, 0);
  grids.Add("B")->AddGridItem(0, 0);
  // Works on the document's table list directly, so moves and deletes are visible in grids at
  // once.
  TSetupDataTablesDlg dlg(&grids);
  QStringList asked;
  dlg.FOnAsk = [&](const QString& q) {
    asked << q;
    return true;
  };
  // The first row starts selected, so Up is disabled and Down enabled.
  EXPECT_EQ(dlg.FList->currentRow(), 0);
  EXPECT_FALSE(dlg.FBtnUp->isEnabled());
  EXPECT_TRUE(dlg.FBtnDown->isEnabled());
  // Moving A down swaps it with B in the list. The selection follows A to the last row, where Down
  // turns off.
  QTest::mouseClick(dlg.FBtnDown, Qt::LeftButton);
  EXPECT_EQ(grids.Items(0)->FTitle, "B");
  EXPECT_EQ(dlg.FList->currentRow(), 1);
  EXPECT_FALSE(dlg.FBtnDown->isEnabled());
  // Deletes the selected table, A, after asking with its name. The scripted answer is Yes.
  QTest::mouseClick(dlg.FBtnDelete, Qt::LeftButton);
  EXPECT_EQ(asked, QStringList{"Are you sure you want to delete table A?"});
  ASSERT_EQ(grids.Count(), 1);
  // Scripts the new-table dialog: name it "New", select the first entry of the current page, add
  // it twice, accept.
  dlg.FOnExecEditTable = [](TEditTableDlg& e) {
    e.FEdName->setText("New");
    auto* list = qobject_cast<QListWidget*>(e.FPages->currentWidget());
    list->item(0)->setSelected(true);
    e.AddSelected();
    e.AddSelected();  // a curve may appear twice
    e.accept();
    return int(QDialog::Accepted);
  };
  // The new table is appended after the remaining one, so it ends up at index 1.
  QTest::mouseClick(dlg.FBtnAdd, Qt::LeftButton);
  ASSERT_EQ(grids.Count(), 2);
  EXPECT_EQ(grids.Items(1)->FTitle, "New");
  EXPECT_EQ(grids.Items(1)->Count(), 2);
}

}  // namespace
