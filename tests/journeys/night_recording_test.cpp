// SPDX-License-Identifier: GPL-3.0-or-later
// A night in a cold room, fast-forwarded: the engineer records an evaporator controller
// through its screen's "Data Acquisition" button, raises the thermostat reference from a
// table while the recording runs, stops, opens the recording again, looks at the plot and
// exports it as CSV.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QPointer>
#include <QTimer>

#include <map>
#include <memory>
#include <set>

#include "acquisition/data_acquisition_device.h"
#include "acquisition/ui/data_acquisition_dialogs.h"
#include "acquisition/ui/data_acquisition_grid.h"
#include "acquisition/ui/frame_data_acquisition.h"
#include "acquisition/ui/plots/chart.h"
#include "acquisition/ui/plots/data_acquisition_plot_item.h"
#include "acquisition/ui/plots/data_acquisition_plot_list.h"
#include "acquisition/ui/plots/device_samples_graph.h"
#include "acquisition/ui/plots/plot_dialogs.h"
#include "devices/device_properties_list.h"
#include "devices/rdc210/rdc210_labels.h"
#include "screens/frame_device_base.h"
#include "screens/rdc210/level3_password_dlg.h"
#include "tests/journeys/journey_support.h"
#include "widgets/numerical_input.h"
#include "widgets/visual_style.h"

#include <qcustomplot.h>

using namespace kv;

namespace {

constexpr const char* kPassword = "246";

// The parameters recorded, by their codes: room (thermostat) air, evaporating
// temperature, the controller's state, the liquid valve opening, the running hours (the
// simulated clock of the night) and the thermostat reference that is changed meanwhile.
const QStringList kCodes{"S03", "S02", "S1A", "S16", "S22", "T03"};
// Their titles, as the curves of a single device carry them.
const QStringList kTitles{"Ther. temp.", "Evap. temp.", "Control State", "LL valve OD", "Running hours",
                          "Ther. reference"};
// How long the night is, in the controller's running hours.
constexpr float kNightHours = 8;
// The thermostat reference's register in the controller.
constexpr int kReferenceRegister = 3038;

// Whether the request log shows a write (function 6 or 16) that covers the register.
bool Wrote(const QStringList& requests, int reg) {
  static const QRegularExpression re(QStringLiteral("fc=(6|16) start=(\\d+) count=(\\d+)"));
  for (const QString& r : requests) {
    const QRegularExpressionMatch m = re.match(r);
    if (m.hasMatch() && m.captured(2).toInt() <= reg && reg < m.captured(2).toInt() + m.captured(3).toInt())
      return true;
  }
  return false;
}

class NightRecordingJourney : public test::TJourney {
 protected:
  void SetUp() override {
    TJourney::SetUp();
    qputenv("KELVANTO_DEVSIM_COMMISSIONING_PASSWORD", kPassword);
  }
  void TearDown() override {
    for (QTimer* t : FWaiting) delete t;
    FWaiting.clear();
    TJourney::TearDown();
    qunsetenv("KELVANTO_DEVSIM_COMMISSIONING_PASSWORD");
  }

  // Runs `steps` with the dialog of type T once it is the active modal window (the click
  // that opens it comes after this call and returns when the dialog is done). A dialog
  // that does not come within the time is a failure.
  template <class T>
  void When(std::function<void(T&)> steps, int ms = 15000) {
    auto* t = new QTimer;
    auto* waited = new int(0);
    FWaiting.insert(t);
    QObject::connect(t, &QTimer::timeout, [this, t, waited, steps, ms] {
      *waited += 20;
      T* d = qobject_cast<T*>(QApplication::activeModalWidget());
      if (!d && *waited < ms) return;
      t->stop();
      FWaiting.erase(t);
      t->deleteLater();
      delete waited;
      if (!d) {
        ADD_FAILURE() << "no " << T::staticMetaObject.className() << " came up";
        return;
      }
      steps(*d);
    });
    t->start(20);
  }

  // The file dialog: checks its caption and answers with `path`.
  void AnswerFileDialog(const QString& caption, const QString& path) {
    When<QFileDialog>([caption, path](QFileDialog& d) {
      EXPECT_EQ(d.windowTitle(), caption);
      // The name is typed into the dialog's field, as a user does (selectFile leaves a
      // focused field alone). The dialog lists its folder in the background and may
      // refuse the answer until it has: try again for a while, then cancel rather than
      // hang.
      QPointer<QFileDialog> dialog(&d);
      auto tries = std::make_shared<int>(0);
      auto attempt = std::make_shared<std::function<void()>>();
      *attempt = [dialog, path, tries, attempt] {
        if (!dialog || !dialog->isVisible()) return;
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
          name->setText(path);
        else
          dialog->selectFile(path);
        static_cast<QDialog*>(dialog.data())->accept();
        if (!dialog->isVisible()) return;
        if (++*tries < 50) {
          QTimer::singleShot(100, dialog.data(), *attempt);
        } else {
          ADD_FAILURE() << "file dialog refused " << path.toStdString();
          dialog->reject();
        }
      };
      (*attempt)();
    });
  }

  // The workspace of the data acquisition, while its dialog is up: runs `steps` and
  // closes it afterwards (also when a step failed, so that the window never hangs).
  void InWorkspace(const std::function<void(TDataAcquisitionDlg&, TFrameDataAcquisition&)>& steps,
                   const std::function<void()>& open) {
    bool ran = false;
    When<TDataAcquisitionDlg>([&](TDataAcquisitionDlg& d) {
      ran = true;
      steps(d, *d.Frame());
      if (d.isVisible()) {
        d.FAskOnClose = false;
        d.Frame()->StopAcq(false);
        static_cast<QDialog&>(d).reject();
      }
    });
    open();
    EXPECT_TRUE(ran);
  }

  // The samples of the first recorded device, column of the curve with this title.
  static std::vector<float> Column(const TDataAcquisitionDeviceList& list, const QString& title) {
    std::vector<float> out;
    if (!list.Count()) return out;
    const TDataAcquisitionDevice* d = list.Items(0);
    int k = d->Count() - 1;
    while (k >= 0 && d->Items(k)->Title() != title) --k;
    if (k < 0) return out;
    const TDataAcquisitionItem* c = d->Items(k);
    for (size_t i = 0; i < d->Samples().Count(); ++i) out.push_back(c->Value(i));
    return out;
  }
  // A state of the controller as a curve records it: its position in the state's
  // enumeration (state 7 "Defrosting" is the seventh entry).
  float State(int state) {
    return float(Form().CurrentDeviceList()->Items(0)->MBItem(rdc210::S1A)->FEnumVals.ZeroBasedIndexOfEnum(state));
  }
  // Separate runs of the defrost state in a column of states.
  int Defrosts(const std::vector<float>& states) {
    const float defrosting = State(7);
    int n = 0;
    for (size_t i = 0; i < states.size(); ++i)
      if (states[i] == defrosting && (i == 0 || states[i - 1] != defrosting)) ++n;
    return n;
  }

  static std::string Distinct(const std::vector<float>& v) {
    std::string out;
    for (float x : std::set<float>(v.begin(), v.end())) out += std::to_string(x) + " ";
    return out;
  }

  // For a person to look at: the window as a PNG in KV_SCREENSHOT_DIR, in the light style
  // or in both (not while recording: restyling the whole main window takes seconds).
  static void Screenshot(QWidget& w, const QString& name, bool bothStyles = false) {
    const QString dir = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    const QString base = QDir(dir).filePath("night_" + name + "_");
    WaitFor([] { return false; }, 300);
    w.grab().save(base + "Orrimet.png");
    if (!bothStyles) return;
    ApplyVisualStyle("Onyx Blue");
    WaitFor([] { return false; }, 300);
    w.grab().save(base + "OnyxBlue.png");
    ApplyVisualStyle("Orrimet");
  }

  std::set<QTimer*> FWaiting;
};

TEST_F(NightRecordingJourney, RecordANightEditTheReferenceThenAnalyseAndExport) {
  // Screenshots show the program's own look, which it starts with.
  if (qEnvironmentVariableIsSet("KV_SCREENSHOT_DIR")) ApplyVisualStyle("Orrimet");
  // A cold room running on a simulated controller, 1440 times faster than the clock: a
  // night in some twenty seconds, with a thermostat cycle and a defrost every few
  // tenths of a second.
  StartSerialSim("rdc210", {"--version", "2.05", "--demo", "--speed", "1440"});
  ASSERT_FALSE(HasFatalFailure());
  ConnectSerial(dtRDC210);
  ASSERT_FALSE(HasFatalFailure());

  // Read the settings, so that the screen knows the controller's configuration.
  ASSERT_TRUE(Form().ReadSettings()) << FBoxes.join('\n').toStdString();
  TDeviceProperties* props = Form().CurrentDeviceList()->Items(0);
  const double oldReference = props->MBItem(rdc210::T03)->DisplayValue();
  const double newReference = oldReference + 2.5;

  // The "Status" tab of the device screen, where the "Data Acquisition" button is.
  auto* tabs = Frame()->findChild<QTabWidget*>("PCMain");
  ASSERT_TRUE(tabs);
  QWidget* statusTab = Frame()->findChild<QWidget*>("TabStatus");
  ASSERT_TRUE(statusTab);
  ASSERT_TRUE(tabs->isTabVisible(tabs->indexOf(statusTab)));
  tabs->setCurrentWidget(statusTab);
  auto* acqButton = Frame()->findChild<QPushButton*>("BtnDataAcquisition");
  ASSERT_TRUE(acqButton);
  ASSERT_TRUE(acqButton->isEnabled());

  const QString folder = FFiles.File("night");
  ASSERT_TRUE(QDir().mkpath(folder));
  int passwordPrompts = 0;
  QString recordedFile;
  size_t recordedRows = 0;
  double firstTime = 0, lastTime = 0;

  InWorkspace(
      [&](TDataAcquisitionDlg&, TFrameDataAcquisition& w) {
        // Settings: a project name, auto-store into a folder typed in, a new
        // file never, a short minimum sample time.
        EXPECT_TRUE(w.BtnStart->isEnabled());
        EXPECT_FALSE(w.ChkSimulate->isVisible());
        EXPECT_EQ(w.GridDevices->rowCount(), 1);
        w.EdProjectName->setText("Cold room 3");
        w.GBAutoStore->setChecked(true);
        w.CmbNewFileEvery->setCurrentIndex(0);
        w.EdAutoStoreFolder->selectAll();
        QTest::keyClicks(w.EdAutoStoreFolder, QDir::toNativeSeparators(folder));
        EXPECT_EQ(QDir(QDir::fromNativeSeparators(w.EdAutoStoreFolder->text())), QDir(folder))
            << w.EdAutoStoreFolder->text().toStdString();
        When<TAcqOptionsDlg>([](TAcqOptionsDlg& d) {
          d.FSpin->setValue(100);
          d.accept();
        });
        QTest::mouseClick(w.BtnOptions, Qt::LeftButton);
        EXPECT_EQ(w.GetMinSampleTime(), 100);

        // Select parameters: the room and evaporating temperatures, the controller state,
        // the valve opening and the thermostat reference.
        When<TSelectParametersDlg>([](TSelectParametersDlg& d) {
          QListWidget* list = d.PageList(0);
          QStringList found;
          for (int i = 0; i < list->count(); ++i)
            for (const QString& c : kCodes)
              if (list->item(i)->text().contains(". " + c + ")") &&
                  (list->item(i)->flags() & Qt::ItemIsUserCheckable)) {
                list->item(i)->setCheckState(Qt::Checked);
                found << c;
              }
          EXPECT_EQ(QSet<QString>(found.begin(), found.end()), QSet<QString>(kCodes.begin(), kCodes.end()))
              << found.join(',').toStdString();
          d.accept();
        });
        QTest::mouseClick(w.BtnSelectParameters, Qt::LeftButton);
        TDataAcquisitionDeviceList& acq = *w.PlotHandler->Devices();
        ASSERT_EQ(acq.Count(), 1);
        ASSERT_EQ(acq.Items(0)->Count(), kCodes.size());
        // The reference can be changed while recording, the read-outs cannot.
        const TDataAcquisitionDevice* dev = acq.Items(0);
        EXPECT_TRUE(dev->Items(dev->IndexOfMBLabel("T03"))->CanEditParam());
        EXPECT_FALSE(dev->Items(dev->IndexOfMBLabel("S03"))->CanEditParam());

        // A plot of everything recorded ("Add plot", all curves included).
        w.PCDataAcq->setCurrentWidget(w.TabPlots);
        When<TEditPlotDlg>([](TEditPlotDlg& d) {
          d.findChild<QLineEdit*>("EdName")->setText("Night");
          auto* grid = d.findChild<QTableWidget*>("GridCurves");
          ASSERT_TRUE(grid);
          for (int r = 0; r < grid->rowCount(); ++r) grid->item(r, 1)->setCheckState(Qt::Checked);
          d.accept();
        });
        QTest::mouseClick(w.PlotHandler->findChild<QPushButton*>("BtnAddPlot"), Qt::LeftButton);
        ASSERT_EQ(w.PlotHandler->PlotCount(), 1);
        EXPECT_EQ(w.PlotHandler->PlotTitle(0), "Night");
        EXPECT_EQ(w.PlotHandler->Plot(0)->Count(), kCodes.size());

        // A table with the reference and the room temperature ("Setup data tables").
        w.PCDataAcq->setCurrentWidget(w.TabData);
        When<TSetupDataTablesDlg>([&](TSetupDataTablesDlg& s) {
          When<TEditTableDlg>([](TEditTableDlg& e) {
            e.FEdName->setText("Thermostat");
            auto* list = qobject_cast<QListWidget*>(e.FPages->currentWidget());
            ASSERT_TRUE(list);
            for (int i = 0; i < list->count(); ++i)
              list->item(i)->setSelected(list->item(i)->text() == "Ther. reference" ||
                                         list->item(i)->text() == "Ther. temp.");
            QTest::mouseClick(e.FBtnAdd, Qt::LeftButton);
            EXPECT_EQ(e.FSelected->count(), 2);
            e.accept();
          });
          QTest::mouseClick(s.FBtnAdd, Qt::LeftButton);
          QTest::mouseClick(s.FBtnDone, Qt::LeftButton);
        });
        QTest::mouseClick(w.GridHandler->FBtnSetup, Qt::LeftButton);
        ASSERT_EQ(w.GridHandler->FrameCount(), 1);
        TFrameDataAcquisitionGrid* table = w.GridHandler->Frame(0);
        int refRow = -1;
        for (int r = 2; r < table->Grid()->rowCount(); ++r)
          if (table->Grid()->item(r, 0)->text() == "Ther. reference") refRow = r - 2;
        ASSERT_GE(refRow, 0);

        // Start: the file is named from the project in the chosen folder.
        QTest::mouseClick(w.BtnStart, Qt::LeftButton);
        ASSERT_TRUE(w.Running()) << FBoxes.join('\n').toStdString();
        EXPECT_EQ(w.BtnStart->text(), "&Stop");
        EXPECT_TRUE(w.LblStatus->text().startsWith("Acquisiton started ")) << w.LblStatus->text().toStdString();
        recordedFile = acq.FFileName;
        EXPECT_TRUE(recordedFile.startsWith(QDir::fromNativeSeparators(folder) + "/Cold room 3. "))
            << recordedFile.toStdString();
        EXPECT_TRUE(w.LblFileName->text().endsWith(QDir::toNativeSeparators(recordedFile)))
            << w.LblFileName->text().toStdString();
        EXPECT_EQ(w.PCDataAcq->currentWidget(), w.TabPlots);

        // The night begins: the thermostat cycles and the coil is defrosted.
        ASSERT_TRUE(WaitFor([&] { return Defrosts(Column(acq, "Control State")) >= 2; }, 30000))
            << dev->Samples().Count() << " samples, states " << Distinct(Column(acq, "Control State"));
        EXPECT_TRUE(w.LblStatus->text().contains("Last sample at")) << w.LblStatus->text().toStdString();
        Screenshot(*w.window(), "recording_plot");

        // Raise the thermostat reference from the table: the commissioning password is
        // asked before the value goes to the controller, and the notes record the change.
        w.PCDataAcq->setCurrentWidget(w.TabData);
        QAbstractButton* edit = table->EditButton(refRow);
        ASSERT_TRUE(edit);
        When<TEditParamDlg>([&](TEditParamDlg& d) {
          ASSERT_TRUE(d.FNumInput);
          d.FNumInput->selectAll();
          QTest::keyClicks(d.FNumInput, QString::number(newReference, 'f', 1));
          EXPECT_DOUBLE_EQ(d.FNumInput->Value(), newReference);
          d.accept();
        });
        When<TLevel3PasswordDlg>([&](TLevel3PasswordDlg& d) {
          ++passwordPrompts;
          QTest::keyClicks(d.PasswordEdit(), kPassword);
          d.accept();
        });
        FSim.ClearLog();
        QTest::mouseClick(edit, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] {
          const std::vector<float> ref = Column(acq, "Ther. reference");
          return !ref.empty() && std::abs(ref.back() - newReference) < 0.01;
        })) << "T03 " << Column(acq, "Ther. reference").back();
        EXPECT_EQ(passwordPrompts, 1);
        const QString notes = w.MemoNotes->toPlainText();
        EXPECT_TRUE(notes.contains(QStringLiteral(": Ther. reference changed from %1 °C to %2 °C")
                                       .arg(oldReference, 0, 'f', 1)
                                       .arg(newReference, 0, 'f', 1)))
            << notes.toStdString();
        EXPECT_TRUE(Wrote(FSim.Requests(), kReferenceRegister)) << FSim.Requests().join('\n').toStdString();
        EXPECT_TRUE(WaitFor([&] {
          return table->Grid()->item(refRow + 2, 1)->text() ==
                 QStringLiteral("%1 °C").arg(newReference, 0, 'f', 1);
        })) << table->Grid()->item(refRow + 2, 1)->text().toStdString();

        Screenshot(*w.window(), "recording_table");

        // The rest of the night with the new reference, then Stop (after the question).
        ASSERT_TRUE(WaitFor(
            [&] {
              const std::vector<float> hours = Column(acq, "Running hours");
              return hours.back() - hours.front() >= kNightHours && Defrosts(Column(acq, "Control State")) >= 3;
            },
            60000))
            << Column(acq, "Running hours").back();
        const int boxes = int(FBoxes.size());
        QTest::mouseClick(w.BtnStart, Qt::LeftButton);
        EXPECT_FALSE(w.Running());
        ASSERT_GT(FBoxes.size(), boxes);
        EXPECT_EQ(FBoxes.last(), "Are you sure you want to stop?");
        EXPECT_EQ(w.BtnStart->text(), "&Start");
        recordedRows = dev->Samples().Count();
        firstTime = dev->Samples().Time(0);
        lastTime = dev->Samples().LastTime();

        // Close, after its question.
        QTest::mouseClick(w.BtnClose, Qt::LeftButton);
        EXPECT_EQ(FBoxes.last(), "Are you sure you want to close Data Acquisition?");
      },
      [&] { QTest::mouseClick(acqButton, Qt::LeftButton); });
  ASSERT_FALSE(HasFatalFailure());

  // The recording is on disk: the description and the samples of the one device.
  ASSERT_TRUE(QFile::exists(recordedFile)) << recordedFile.toStdString();
  const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
  EXPECT_EQ(files.size(), 2) << files.join(", ").toStdString();
  EXPECT_TRUE(files.filter(".kvsmp").size() == 1) << files.join(", ").toStdString();

  // The controller holds the new reference: read it back through the window.
  ASSERT_TRUE(Form().ReadSettings()) << FBoxes.join('\n').toStdString();
  EXPECT_NEAR(Form().CurrentDeviceList()->Items(0)->MBItem(rdc210::T03)->DisplayValue(), newReference, 0.01);

  // Later: "Open Data Acquisition File..." shows the night again.
  const QString csv = FFiles.File("night.csv");
  InWorkspace(
      [&](TDataAcquisitionDlg&, TFrameDataAcquisition& w) {
        // The file was asked for at once; the plot of the recording is back.
        ASSERT_TRUE(WaitFor([&] { return w.BtnExport->isEnabled(); }));
        EXPECT_TRUE(w.LblFileName->text().endsWith(QDir::toNativeSeparators(recordedFile)));
        EXPECT_FALSE(w.PCDataAcq->isTabVisible(w.PCDataAcq->indexOf(w.TabSettings)));
        EXPECT_EQ(w.PCDataAcq->currentWidget(), w.TabPlots);
        TDataAcquisitionDeviceList& acq = *w.PlotHandler->Devices();
        ASSERT_EQ(acq.Count(), 1);
        EXPECT_EQ(acq.Items(0)->Samples().Count(), recordedRows);
        ASSERT_EQ(w.PlotHandler->PlotCount(), 1);
        EXPECT_EQ(w.PlotHandler->PlotTitle(0), "Night");
        TDataAcquisitionPlotItemList* plot = w.PlotHandler->Plot(0);
        ASSERT_EQ(plot->Count(), kCodes.size());
        // The defrosts are in the data the plot shows; the notes came back with the file.
        const std::vector<float> states = Column(acq, "Control State");
        EXPECT_GE(Defrosts(states), 3);
        // ... and the thermostat's cycles: cooling and cooling stopped.
        EXPECT_NE(std::find(states.begin(), states.end(), State(28)), states.end());
        EXPECT_NE(std::find(states.begin(), states.end(), State(20)), states.end());
        EXPECT_TRUE(w.MemoNotes->toPlainText().contains("Ther. reference changed from"));
        EXPECT_TRUE(w.MemoNotes->isReadOnly());

        // Every curve is drawn over the whole night, its axis fits its values.
        for (int i = 0; i < plot->Count(); ++i) {
          TDataAcquisitionPlotItem* it = plot->Items(i);
          EXPECT_TRUE(it->Shown());
          EXPECT_TRUE(it->FGraph->visible());
          const QCPRange y = it->FVertAxis->range();
          const TDataAcquisitionItem* c = it->FDataItem;
          float mn = c->Value(0), mx = mn;
          for (size_t k = 0; k < recordedRows; ++k) {
            mn = std::min(mn, c->Value(k));
            mx = std::max(mx, c->Value(k));
          }
          EXPECT_LE(y.lower, mn) << it->Title().toStdString();
          EXPECT_GE(y.upper, mx) << it->Title().toStdString();
          EXPECT_FALSE(it->FLegendItem.FValue->text().isEmpty());
        }
        const QCPRange x = plot->Chart()->xAxis->range();
        EXPECT_LT(x.size(), 3600.0);  // a 1-hour window at most, over the recording
        // "Recalculate Y-Axis" keeps every curve inside its axis.
        QTest::mouseClick(plot->findChild<QPushButton*>("BtnRecalcYAxis"), Qt::LeftButton);
        for (int i = 0; i < plot->Count(); ++i) {
          TDataAcquisitionPlotItem* it = plot->Items(i);
          EXPECT_LT(it->FVertAxis->range().lower, it->FVertAxis->range().upper);
        }
        // The cursor over the chart reads the time and every curve, aligned at "=".
        w.resize(1100, 700);
        plot->Chart()->replot();
        const QRect area = plot->Chart()->axisRect()->rect();
        plot->TrackCursor(area.center());
        EXPECT_TRUE(plot->CursorVisible());
        const QStringList readout = plot->Memo()->toPlainText().split('\n');
        ASSERT_EQ(readout.size(), 1 + kCodes.size()) << readout.join('\n').toStdString();
        EXPECT_TRUE(readout[0].startsWith("Time")) << readout[0].toStdString();
        const qsizetype eq = readout[0].indexOf(" = ");
        for (const QString& l : readout) EXPECT_EQ(l.indexOf(" = "), eq) << l.toStdString();
        // ... every line of it in sight, none cut off.
        WaitFor([] { return false; }, 100);
        EXPECT_EQ(plot->Memo()->verticalScrollBar()->maximum(), 0);
        Screenshot(*w.window(), "opened", true);

        // Export to CSV: seconds from the start, semicolons, all data.
        AnswerFileDialog("Export data", csv);
        When<TExportDataDlg>([](TExportDataDlg& d) {
          d.FRbSeconds->setChecked(true);
          d.FRbSemicolon->setChecked(true);
          d.FRbAll->setChecked(true);
          d.accept();
        });
        QTest::mouseClick(w.BtnExport, Qt::LeftButton);
        QTest::mouseClick(w.BtnClose, Qt::LeftButton);
      },
      [&] {
        AnswerFileDialog("Open measurements from file", recordedFile);
        Form().Action("ActionOpenDataAcqFile")->trigger();
      });
  ASSERT_FALSE(HasFatalFailure());
  // Nothing went wrong on the way: the only message boxes were the questions.
  EXPECT_EQ(FBoxes, (QStringList{"Are you sure you want to stop?", "Are you sure you want to close Data Acquisition?",
                                 "Are you sure you want to close Data Acquisition?"}));

  // The CSV: a header with the curve titles (a recording read back from its files knows
  // no units), then one row per sample from the start of the night to its end.
  QFile f(csv);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << csv.toStdString();
  const QByteArray text = f.readAll();
  QList<QByteArray> lines = text.split('\n');
  ASSERT_TRUE(text.endsWith("\r\n"));
  lines.removeLast();
  for (QByteArray& l : lines) {
    EXPECT_TRUE(l.endsWith('\r'));
    l.chop(1);
  }
  ASSERT_EQ(size_t(lines.size()), recordedRows + 1);
  const QStringList header = QString::fromUtf8(lines[0]).split(';');
  ASSERT_EQ(header.size(), 1 + kTitles.size()) << lines[0].toStdString();
  EXPECT_EQ(header[0], "Time");
  EXPECT_EQ(QSet<QString>(header.begin() + 1, header.end()), QSet<QString>(kTitles.begin(), kTitles.end()))
      << lines[0].toStdString();
  const qsizetype ref = header.indexOf("Ther. reference"), hours = header.indexOf("Running hours");
  const QList<QByteArray> first = lines[1].split(';'), last = lines.last().split(';');
  ASSERT_EQ(first.size(), header.size());
  ASSERT_EQ(last.size(), header.size());
  EXPECT_EQ(first[0], "0");
  EXPECT_EQ(last[0].toLongLong(), qint64(std::floor((lastTime - firstTime) * 86400.0 + 1e-6)));
  EXPECT_GE(last[hours].toDouble() - first[hours].toDouble(), kNightHours);
  EXPECT_NEAR(first[ref].toDouble(), oldReference, 0.01);
  EXPECT_NEAR(last[ref].toDouble(), newReference, 0.01);
}

}  // namespace
