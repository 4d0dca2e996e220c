// SPDX-License-Identifier: GPL-3.0-or-later
// Commissioning an evaporator controller from scratch, the way an engineer does it on
// site: a controller in its factory state on an RS-485 line, the valve configuration
// chosen on the screen, written with the commissioning password, read back, kept in a
// file, exported to a workbook and drawn as a wiring diagram.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "base/ini_file.h"
#include "devices/device_family_registry.h"
#include "devices/rdc210/rdc210_labels.h"
#include "modbus/modbus_connection_handler.h"
#include "operations/device_link.h"
#include "operations/identify.h"
#include "operations/read_settings.h"
#include "screens/frame_device_connection.h"
#include "screens/rdc210/frame_rdc210_main.h"
#include "screens/rdc210/io/electrical_diagram.h"
#include "screens/rdc210/io/frame_io_config.h"
#include "screens/rdc210/level3_password_dlg.h"
#include "screens/rdc210/valve/frame_valve_configuration.h"
#include "shell/ui/write_main_switch_dlg.h"
#include "tests/journeys/journey_support.h"
#include "widgets/grid.h"
#include "widgets/grid_model.h"
#include "widgets/page_control.h"
#include "widgets/visual_style.h"

using namespace kv;
namespace r = kv::rdc210;

namespace {

constexpr char kPassword[] = "417";

// Chooses an entry with the keyboard, as an engineer tabbing through the page would.
void Choose(QComboBox* c, const QString& text) {
  ASSERT_TRUE(c);
  int index = c->findText(text);
  if (index < 0) index = c->findText(text, Qt::MatchContains);
  ASSERT_GE(index, 0) << c->objectName().toStdString() << ": " << text.toStdString();
  c->setFocus();
  for (int guard = 0; c->currentIndex() != index && guard < 60; ++guard)
    QTest::keyClick(c, c->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
  ASSERT_EQ(c->currentIndex(), index) << c->objectName().toStdString();
}

// The functions an I/O grid shows, by position ("Digital output 3=LF sol").
QStringList Assigned(TFrameIOConfig* frame) {
  QStringList out;
  const TKvGridModel* m = frame->Grid()->Model();
  int fn = 0;  // the column headed "Function"
  while (fn < m->ColCount() && m->Cell(0, fn) != "Function") ++fn;
  for (int row = 1; row < m->RowCount(); ++row)
    if (!m->Cell(row, fn).isEmpty()) out << m->Cell(row, 0) + '=' + m->Cell(row, fn);
  return out;
}
bool AnyAssigned(const QStringList& list, const QString& function) {
  for (const QString& s : list)
    if (s.section('=', 1) == function) return true;
  return false;
}

// What a PDF reader says about a file ("Pages:", "Creator:", ...).
QString PdfInfo(const QString& file) {
  QProcess p;
  p.start(QStringLiteral("pdfinfo"), {file});
  if (!p.waitForFinished(30000)) return QStringLiteral("timeout");
  return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// Pictures of a screen in the light and the dark style, for looking at by eye: only when
// KV_SCREENSHOT_DIR names a folder.
void Shoot(QWidget* w, const QString& name) {
  const QString dir = qEnvironmentVariable("KV_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  for (const char* style : {kStyleLight, kStyleDark}) {
    ApplyVisualStyle(QLatin1String(style));
    QTest::qWait(100);
    w->grab().save(
        QDir(dir).filePath(QStringLiteral("journey-%1-%2.png").arg(name, style == kStyleDark ? "dark" : "light")));
  }
  ApplyVisualStyle(QLatin1String(kStyleLight));
}

class CommissionRDC210 : public test::TJourney {
 protected:
  void SetUp() override {
    TJourney::SetUp();
    qputenv("KELVANTO_DEVSIM_COMMISSIONING_PASSWORD", kPassword);
    // The dialogs the window asks while it writes: the commissioning password, typed
    // into the field, and the main switch question. Anything else is a surprise.
    OnModal = [this](QWidget* dlg) {
      if (dlg->property("kvJourneySeen").toBool()) return;
      dlg->setProperty("kvJourneySeen", true);
      if (auto* pw = qobject_cast<TLevel3PasswordDlg*>(dlg)) {
        Dialogs << QStringLiteral("password: ") + pw->findChild<QLabel*>("LblCaption")->text();
        auto* edit = pw->findChild<QLineEdit*>("EdPassword");
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, kPassword);
        QMetaObject::invokeMethod(pw->findChild<QPushButton*>("BtnOK"), &QAbstractButton::click, Qt::QueuedConnection);
      } else if (auto* sw = qobject_cast<TWriteMainSwitchDlg*>(dlg)) {
        Dialogs << "main switch";
        QMetaObject::invokeMethod(sw->findChild<QPushButton*>("BtnYes"), &QAbstractButton::click, Qt::QueuedConnection);
      } else {
        Dialogs << QStringLiteral("unexpected: %1 %2").arg(dlg->metaObject()->className(), dlg->windowTitle());
        QMetaObject::invokeMethod(dlg, "reject", Qt::QueuedConnection);
      }
    };
  }
  void TearDown() override {
    ElectricalDiagramHooks() = FSavedDiagramHooks;
    TJourney::TearDown();
    qunsetenv("KELVANTO_DEVSIM_COMMISSIONING_PASSWORD");
  }

  TFrameRDC210Main* RDC() const { return qobject_cast<TFrameRDC210Main*>(Frame()); }
  TFrameValveConfiguration* Valves() const { return RDC()->ValveConfiguration(); }
  template <class W>
  W* Find(QWidget* in, const char* name) const {
    W* w = in->findChild<W*>(QLatin1String(name));
    EXPECT_TRUE(w) << name;
    return w;
  }
  QString LastSync() { return Form().findChild<QLabel*>("LblLastSync")->text(); }
  // The top panel tells when the settings were last synchronised with the controller.
  bool Synced() {
    const QString s = LastSync();
    return s.startsWith("Settings synchronized: ") && s != "Settings synchronized: not yet" &&
           s != "Settings synchronized: working...";
  }
  void ShowTab(const char* name) {
    TPageControl* tabs = RDC()->MainTabs();
    const int i = RDC()->MainTabIndex(QLatin1String(name));
    ASSERT_GE(i, 0) << name;
    ASSERT_TRUE(tabs->isTabVisible(i)) << name;
    tabs->setCurrentIndex(i);
  }

  // What the controller holds now, read over a link of our own; the window lets go of
  // the line for it (one end of the pair has room for one user) and takes it again.
  std::unique_ptr<TDeviceProperties> ReadBack() {
    Form().ConnectionHandler().SetConnected(false);
    std::unique_ptr<TDeviceProperties> props;
    {
      TModbusConnectionHandler handler;
      handler.LoadFromIni(TIniFile());
      handler.SetModbusConnectionType(mctRS485);
      handler.SetSerialPort(FPty.B());
      handler.SetParity(0);
      handler.SetSendTimeout(300);
      handler.SetReceiveTimeout(300);
      TDeviceLink link{handler};
      link.FSerialPort = FPty.B();
      link.FTimeoutMs = 300;
      link.FAddress = 1;
      link.Connect();
      IdentifyForTransfer(link, dtRDC210);
      props = CreateFamilyProperties(dtRDC210);
      ReadSettings(*props, link);
      handler.SetConnected(false);
    }
    Form().DeviceConnection()->CheckConnection();
    EXPECT_TRUE(Form().DeviceConnection()->Connected());
    return props;
  }

  QStringList Dialogs;
  TElectricalDiagramHooks FSavedDiagramHooks = ElectricalDiagramHooks();
};

}  // namespace

TEST_F(CommissionRDC210, FromFactoryStateToWorkbookAndWiringDiagram) {
  // A controller fresh from the factory on the RS-485 line; the engineer connects.
  StartSerialSim("rdc210", {"--version", "2.05"});
  ConnectSerial(dtRDC210);
  if (HasFailure()) return;
  ASSERT_TRUE(RDC());
  EXPECT_EQ(Form().Action("ActionDeviceWrite")->text(), "Write settings to RDC 210");

  // Read what it holds: no control mode yet, so the page offers nothing else.
  Form().Action("ActionDeviceRead")->trigger();
  ASSERT_TRUE(WaitFor([&] { return Synced(); })) << LastSync().toStdString() << FBoxes.join('\n').toStdString();
  ShowTab("TabValveConfiguration");
  QComboBox* mode = Find<QComboBox>(Valves(), "CmbEvapMode");
  EXPECT_EQ(mode->currentText(), "None");
  EXPECT_EQ(RDC()->MainTabs()->isTabVisible(RDC()->MainTabIndex("TabIOConfiguration")), false);

  // The installation: a DX evaporator with a liquid solenoid and a modulating MOVA, on
  // R717, defrosted with hot gas through a solenoid (the first of the three pictures).
  Choose(mode, "DX control");
  Choose(Find<QComboBox>(Valves(), "PickerLiquidSolenoid"), "Solenoid");
  Choose(Find<QComboBox>(Valves(), "PickerExpansionValve"), "MOVA");
  QComboBox* refrigerant = Find<QComboBox>(Valves(), "CmbRefrigerant");
  ASSERT_TRUE(refrigerant->isVisibleTo(Valves()));
  Choose(refrigerant, "R717");
  Choose(Find<QComboBox>(Valves(), "CmbDefrost"), "Hot gas defrost");
  Choose(Find<QComboBox>(Valves(), "PickerHotGas"), "Solenoid");
  EXPECT_EQ(Find<QLabel>(Valves(), "LblReturnLine")->text(), "Suction line");
  if (HasFailure()) return;
  const QString refrigerantName = refrigerant->currentText();
  Form().resize(1280, 800);
  Shoot(&Form(), "valve-configuration");

  // The I/O assignment follows: the solenoid and the hot-gas valve on digital outputs,
  // the MOVA on an analogue output, the evaporation pressure and suction sensors.
  ShowTab("TabIOConfiguration");
  const QStringList dout = Assigned(RDC()->IOFrame(ioDigitalOut));
  const QStringList aout = Assigned(RDC()->IOFrame(ioAnalogOut));
  const QStringList ain = Assigned(RDC()->IOFrame(ioAnalogIn));
  EXPECT_TRUE(AnyAssigned(dout, "LF sol")) << dout.join(", ").toStdString();
  EXPECT_TRUE(AnyAssigned(dout, "HGsol TRIVA")) << dout.join(", ").toStdString();
  EXPECT_TRUE(AnyAssigned(aout, "Mod MOVA")) << aout.join(", ").toStdString();
  EXPECT_TRUE(AnyAssigned(ain, "Pe Evap. press")) << ain.join(", ").toStdString();
  EXPECT_TRUE(AnyAssigned(ain, "S2 suction pipe")) << ain.join(", ").toStdString();
  Shoot(&Form(), "io-configuration");

  // Write: the window asks for the commissioning password (and about the main switch
  // when it is on), then writes.
  FBoxes.clear();
  Form().findChild<QPushButton*>("BtnWriteParameters")->click();
  ASSERT_TRUE(Synced()) << LastSync().toStdString() << FBoxes.join('\n').toStdString();
  EXPECT_TRUE(Dialogs.contains("password: Enter commissioning password for RDC 210"))
      << Dialogs.join('\n').toStdString();
  EXPECT_TRUE(FBoxes.isEmpty()) << FBoxes.join('\n').toStdString();

  // Read back over a link of our own: the controller holds the installation.
  {
    const auto device = ReadBack();
    EXPECT_EQ(device->MBItem(r::R01)->IntValue(), 2);
    EXPECT_EQ(device->MBItem(r::R2B)->IntValue(), 7);
    EXPECT_EQ(device->MBItem(r::R20)->IntValue(), 24);
    EXPECT_EQ(device->MBItem(r::D1A)->IntValue(), 1);
    EXPECT_EQ(device->MBItem(r::D2A)->IntValue(), 3);
  }

  // Save the configuration, then open it again.
  const QString kvset = FFiles.File("coldroom1.kvset");
  Form().OpenSaveHandler().ExecuteSaveDialog = [&](TFileDialogRequest&) { return kvset; };
  Form().Action("ActionFileSaveAs")->trigger();
  ASSERT_TRUE(QFileInfo::exists(kvset)) << FBoxes.join('\n').toStdString();
  EXPECT_EQ(Form().windowTitle(), "Kelvanto - coldroom1.kvset");
  // Something else on the screen, then the file brings the installation back.
  Choose(mode, "None");
  Form().OpenSaveHandler().ExecuteOpenDialog = [&](TFileDialogRequest&) { return QStringList{kvset}; };
  Form().Action("ActionFileOpen")->trigger();
  ShowTab("TabValveConfiguration");
  EXPECT_EQ(mode->currentText(), "DX control");
  EXPECT_EQ(Find<QComboBox>(Valves(), "PickerExpansionValve")->currentText(), "MOVA");
  EXPECT_EQ(refrigerant->currentText(), refrigerantName);
  EXPECT_EQ(Find<QComboBox>(Valves(), "CmbDefrost")->currentText(), "Hot gas defrost");

  // Export the settings to a workbook; it opens in the spreadsheet program.
  const QString xlsx = FFiles.File("coldroom1.xlsx");
  Form().ExportFileNameHook = [&] { return xlsx; };
  Form().Action("ActionExportToExcel")->trigger();
  ASSERT_TRUE(QFileInfo::exists(xlsx)) << Dialogs.join('\n').toStdString();
  EXPECT_EQ(test::Outside().OpenedFiles(), QStringList{xlsx});
  const QStringList sheets = test::ReadWorkbookSheets(xlsx);
  ASSERT_EQ(sheets.size(), 3) << sheets.join('\n').toStdString();
  EXPECT_TRUE(sheets[0].startsWith("Valve Configuration|")) << sheets[0].toStdString();
  EXPECT_TRUE(sheets[1].startsWith("Parameters|")) << sheets[1].left(200).toStdString();
  EXPECT_TRUE(sheets[1].contains("|R01|")) << sheets[1].left(200).toStdString();
  EXPECT_TRUE(sheets[2].contains("|Mod MOVA|")) << sheets[2].toStdString();

  // Draw the wiring diagram: our own renderer runs and the PDF opens.
  test::Outside().Clear();
  const QString pdf = FFiles.File("coldroom1.pdf");
  ElectricalDiagramHooks().ProgramDir = test::BinDir();
  ASSERT_TRUE(QFileInfo::exists(QDir(test::BinDir()).filePath("ElectricalDiagrams.db")))
      << "the diagram database is built with the data target (kv_data)";
  ElectricalDiagramHooks().AskFileName = [&](QWidget*, const QString&) { return pdf; };
  ShowTab("TabIOConfiguration");
  Find<QPushButton>(RDC(), "BtnCreateElectricalDiagram")->click();
  EXPECT_EQ(test::Outside().OpenedFiles(), QStringList{pdf});
  ASSERT_EQ(test::Outside().Runs.size(), 1);
  EXPECT_EQ(QFileInfo(test::Outside().Runs[0].Program).fileName(), "lintrace");
  // A title page and one page per I/O kind, drawn as pictures.
  const QString info = PdfInfo(pdf);
  EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+5\\n"))) << info.toStdString();
  EXPECT_TRUE(RDC()->isEnabled());
  EXPECT_TRUE(Dialogs.filter("unexpected").isEmpty()) << Dialogs.join('\n').toStdString();
  EXPECT_TRUE(FBoxes.isEmpty()) << FBoxes.join('\n').toStdString();
}
