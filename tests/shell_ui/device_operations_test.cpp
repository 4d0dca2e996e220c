// SPDX-License-Identifier: GPL-3.0-or-later
// The main window reads, saves, loads and writes a simulated controller over TCP and over
// a pseudo-terminal pair; a device that stops answering ends in the error box while the
// window keeps running; the main switch question before a write.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <signal.h>

#include "base/ini_file.h"
#include "devices/device_family_registry.h"
#include "devices/device_properties_list.h"
#include "devices/rdc210/rdc210_labels.h"
#include "model/process_state.h"
#include "modbus/modbus_connection_handler.h"
#include "operations/device_link.h"
#include "operations/identify.h"
#include "operations/read_settings.h"
#include "operations/write_settings.h"
#include "screens/frame_device_connection.h"
#include "screens/frame_device_base.h"
#include "screens/rdc210/frame_rdc210_main.h"
#include "screens/rdc210/level3_password_dlg.h"
#include "shell/main_settings.h"
#include "shell/ui/form_kelvanto.h"
#include "shell/ui/write_main_switch_dlg.h"
#include "tests/support/test_support.h"

using namespace kv;

namespace {

// The rows a write sends: what must be equal on the device and in the file afterwards.
QStringList WrittenValues(TDeviceProperties& props) {
  QStringList out;
  TModbusParameterList* params = props.Params();
  for (int l : props.WriteAllRows()) {
    TModbusItem* p = props.MBItem(l);
    if (!p || props.IsActionRow(l) || p->FRO || p->FParamType == mptManualAction || !p->Visible(params)) continue;
    out << QStringLiteral("%1=%2").arg(l).arg(p->IntValue());
  }
  return out;
}

class DeviceOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("KELVANTO_DEVSIM_COMMISSIONING_PASSWORD", "123");
    QFile marker(FExeDir.filePath("NoAutomaticUpdates.txt"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    QFile::remove(MainSettingsFileName());
    FVersion = CurrentDeviceVersion();
  }
  void TearDown() override {
    if (FSim.Process().Pid() > 0) ::kill(pid_t(FSim.Process().Pid()), SIGCONT);
    FForm.reset();
    FSim.Stop();
    FPty.Stop();
    QFile::remove(MainSettingsFileName());
    SetCurrentDeviceVersion(FVersion);
  }

  static void WriteSettings(const QByteArray& text) {
    QFileInfo fi(MainSettingsFileName());
    QDir().mkpath(fi.absolutePath());
    QFile f(fi.absoluteFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }

  void MakeForm() {
    TFormKelvantoOptions o;
    o.ExePath = FExeDir.path();
    o.VersionCheckDelayMs = 10;
    FForm = std::make_unique<TFormKelvanto>(o);
    FForm->SelectInitialDeviceHook = [] { return dtRDC210; };
    FForm->MessageBoxHook = [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons buttons) {
      FBoxes << text;
      return buttons & QMessageBox::Yes ? FAnswer : QMessageBox::Ok;
    };
    FForm->show();
    QTRY_VERIFY_WITH_TIMEOUT(FForm->InitialShowDone(), 10000);
  }

  // The window connected to a simulated RDC210 over loopback TCP.
  void StartTcp(const QStringList& extra = {}) {
    QString err;
    ASSERT_TRUE(FSim.Start(QStringList{"--tcp", "127.0.0.1:0", "--family", "rdc210", "--version", "2.05", "--freeze",
                                       "--log", FSim.LogFile()} +
                               extra,
                           1, &err))
        << err.toStdString();
    MakeForm();
    TModbusConnectionHandler& h = FForm->ConnectionHandler();
    h.SetTCPIPPort(FSim.TcpPort());
    h.SetConnectionTimeout(1000);
    h.SetReadTimeout(1000);
    h.SetTimeout(1000);
    auto* tcp = FForm->DeviceConnection()->findChild<QRadioButton*>("RBModbusTCP");
    ASSERT_TRUE(tcp);
    tcp->click();
    FForm->DeviceConnection()->SetDeviceAddress(0x7F000001u);
    FForm->DeviceConnection()->CheckConnection();
    ASSERT_TRUE(FForm->DeviceConnection()->Connected()) << FBoxes.join('\n').toStdString();
  }

  // The same over a pseudo-terminal pair: the port and the parity come from the settings
  // file, and the first show finds the device there.
  void StartRtu() {
    QString err;
    ASSERT_TRUE(FPty.Start(&err)) << err.toStdString();
    ASSERT_TRUE(FSim.Start({"--family", "rdc210", "--version", "2.05", "--freeze", "--serial", FPty.A(), "--parity",
                            "N", "--log", FSim.LogFile()},
                           1, &err))
        << err.toStdString();
    WriteSettings("[General]\nCOM=" + FPty.B().toUtf8() +
                  "\n[MBConnection]\nParityScheme=0\nSendTimeout=300\nReceiveTimeout=300\n");
    MakeForm();
    ASSERT_TRUE(FForm->DeviceConnection()->Connected()) << FBoxes.join('\n').toStdString();
    EXPECT_EQ(FForm->DeviceType(), dtRDC210);
  }

  TFrameDeviceBase* Frame() const { return FForm->CurrentFrame(); }
  QString LastSync() const { return FForm->findChild<QLabel*>("LblLastSync")->text(); }

  // Answers the main switch question (Yes or No) whenever it comes; counts how often.
  void AnswerMainSwitch(bool yes) {
    delete FSwitchTimer;
    auto* t = new QTimer(FForm.get());
    FSwitchTimer = t;
    QObject::connect(t, &QTimer::timeout, [this, yes] {
      // The commissioning password, when the window has to ask for it.
      if (auto* input = qobject_cast<TLevel3PasswordDlg*>(QApplication::activeModalWidget())) {
        ++FPasswordPrompts;
        input->PasswordEdit()->setText("123");
        input->accept();
      }
      if (auto* dlg = qobject_cast<TWriteMainSwitchDlg*>(QApplication::activeModalWidget())) {
        QStringList texts;
        for (QLabel* l : dlg->findChildren<QLabel*>())
          if (!l->text().isEmpty()) texts << l->text();
        FSwitchTexts << texts.join('\n');
        if (const QString dir = qEnvironmentVariable("KV_SCREENSHOT_DIR"); !dir.isEmpty())
          dlg->grab().save(dir + "/write-main-switch.png", "PNG");
        dlg->findChild<QPushButton*>(yes ? "BtnYes" : "BtnNo")->click();
      }
    });
    t->start(20);
  }

  // Reads the device afresh over a link of our own.
  std::unique_ptr<TDeviceProperties> ReadBack() {
    TModbusConnectionHandler handler;
    handler.LoadFromIni(TIniFile());
    TDeviceLink link{handler};
    if (FPty.B().isEmpty()) {
      handler.SetModbusConnectionType(mctTCPIP);
      handler.SetTCPIPPort(FSim.TcpPort());
      link.FTcp = true;
      link.FAddress = 0x7F000001u;
      link.FTcpPort = FSim.TcpPort();
    } else {
      // One end of the pair has room for one user: the window lets go first.
      FForm->ConnectionHandler().SetConnected(false);
      handler.SetModbusConnectionType(mctRS485);
      handler.SetSerialPort(FPty.B());
      handler.SetParity(0);
      handler.SetSendTimeout(300);
      handler.SetReceiveTimeout(300);
      link.FSerialPort = FPty.B();
      link.FTimeoutMs = 300;
      link.FAddress = 1;
    }
    link.Connect();
    IdentifyForTransfer(link, dtRDC210);
    auto props = CreateFamilyProperties(dtRDC210);
    ReadSettings(*props, link);
    handler.SetConnected(false);
    return props;
  }

  void RoundTrip(bool serial) {
    // Read; the bar of pending requests moves on RS-485 only, and is empty afterwards.
    auto* bar = FForm->findChild<QProgressBar*>("PBModbus");
    int most = 0;
    const auto watch = QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) { most = std::max(most, v); });
    ASSERT_TRUE(FForm->ReadSettings()) << FBoxes.join('\n').toStdString();
    QObject::disconnect(watch);
    EXPECT_EQ(most > 0, serial) << most;
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(LastSync().startsWith("Settings synchronized: ")) << LastSync().toStdString();
    EXPECT_NE(LastSync(), "Settings synchronized: not yet");
    EXPECT_TRUE(FBoxes.isEmpty()) << FBoxes.join('\n').toStdString();
    // A thermostat mode the controller offers, other than the one it holds.
    const int mode = FForm->CurrentDeviceList()->Items(0)->MBItem(rdc210::T1A)->IntValue() == 1 ? 2 : 1;

    // Save (once a control mode is chosen), change the file, load it again.
    static_cast<TFrameRDC210Main*>(Frame())->ApplyPredefinedApplication(4);
    const QString path = FDir.filePath("device.kvset");
    FForm->OpenSaveHandler().ExecuteSaveDialog = [&](TFileDialogRequest&) { return path; };
    FForm->Action("ActionFileSaveAs")->trigger();
    ASSERT_TRUE(QFileInfo::exists(path));
    {
      TDevicePropertiesList list(dtRDC210, FamilyFactory());
      ASSERT_TRUE(list.LoadFromFile(path, dtRDC210));
      ASSERT_EQ(list.Count(), 1);
      // Flooded evaporator control, where the thermostat mode is shown and so written.
      list[0]->MBItem(rdc210::R01)->SetIntValue(0);
      list[0]->MBItem(rdc210::SR1)->SetIntValue(0);
      list[0]->MBItem(rdc210::T1A)->SetIntValue(mode);
      ASSERT_TRUE(list.SaveToFile(path));
    }
    ASSERT_TRUE(FForm->LoadConfigurationFile(path)) << FBoxes.join('\n').toStdString();
    EXPECT_EQ(FForm->CurrentDeviceList()->Items(0)->MBItem(rdc210::T1A)->IntValue(), mode);
    EXPECT_EQ(Frame()->DeviceProperties, FForm->CurrentDeviceList()->Items(0));

    // Write; the simulator's main switch may be on: let the window turn it off.
    // The frame asks for the commissioning password before it writes.
    AnswerMainSwitch(true);
    ASSERT_TRUE(FForm->WriteSettings()) << FBoxes.join('\n').toStdString();
    EXPECT_EQ(FPasswordPrompts, 1);
    EXPECT_TRUE(FBoxes.isEmpty()) << FBoxes.join('\n').toStdString();
    EXPECT_TRUE(LastSync().startsWith("Settings synchronized: ")) << LastSync().toStdString();

    // What the device holds now equals the file.
    TDevicePropertiesList file(dtRDC210, FamilyFactory());
    ASSERT_TRUE(file.LoadFromFile(path, dtRDC210));
    const std::unique_ptr<TDeviceProperties> device = ReadBack();
    file[0]->SetVersion(device->Version());
    const QStringList expected = WrittenValues(*file[0]);
    EXPECT_GT(expected.size(), 20);
    EXPECT_EQ(WrittenValues(*device), expected);
    EXPECT_EQ(device->MBItem(rdc210::T1A)->IntValue(), mode);
  }

  QTemporaryDir FExeDir, FDir;
  test::TDevSim FSim;
  test::TPtyPair FPty;
  std::unique_ptr<TFormKelvanto> FForm;
  QStringList FBoxes, FSwitchTexts;
  QPointer<QTimer> FSwitchTimer;
  QMessageBox::StandardButton FAnswer = QMessageBox::No;
  int FPasswordPrompts = 0;
  TDeviceVersion FVersion;
};

}  // namespace

TEST_F(DeviceOperationsTest, ReadSaveLoadWriteRoundTripOverTcp) {
  StartTcp();
  if (HasFailure()) return;
  // Reading and writing became possible with the connection.
  EXPECT_TRUE(FForm->Action("ActionDeviceRead")->isVisible());
  EXPECT_TRUE(FForm->Action("ActionDeviceRead")->isEnabled());
  EXPECT_EQ(FForm->Action("ActionDeviceRead")->text(), "Read settings from RDC 210");
  EXPECT_TRUE(FForm->findChild<QPushButton*>("BtnWriteParameters")->isEnabled());
  RoundTrip(false);
}

TEST_F(DeviceOperationsTest, ReadSaveLoadWriteRoundTripOverRtu) {
  StartRtu();
  if (HasFailure()) return;
  RoundTrip(true);
}

// A family change asks first; then the frame is replaced and every list starts with one
// empty device of the new family.
TEST_F(DeviceOperationsTest, ChangingTheFamilyReplacesTheFrameAndEmptiesTheLists) {
  MakeForm();
  QPointer<TFrameDeviceBase> old = FForm->CurrentFrame();
  ASSERT_TRUE(old);
  EXPECT_EQ(old->DeviceName, "RDC 210");
  FForm->CurrentDeviceList()->AddDevice();
  EXPECT_FALSE(FForm->ChangeDeviceType(dtQVA));  // No
  EXPECT_EQ(FBoxes.size(), 1);
  EXPECT_EQ(FForm->CurrentFrame(), old.data());
  EXPECT_EQ(FForm->CurrentDeviceList()->Count(), 2);
  FAnswer = QMessageBox::Yes;
  ASSERT_TRUE(FForm->ChangeDeviceType(dtQVA));
  EXPECT_TRUE(old.isNull());
  ASSERT_TRUE(FForm->CurrentFrame());
  EXPECT_EQ(FForm->CurrentDeviceList()->DeviceType(), dtQVA);
  ASSERT_EQ(FForm->CurrentDeviceList()->Count(), 1);
  EXPECT_EQ(FForm->CurrentFrame()->DeviceProperties, FForm->CurrentDeviceList()->Items(0));
  EXPECT_EQ(FForm->Action("ActionDeviceWrite")->text(), "Write settings to QVA");
  EXPECT_TRUE(FForm->findChild<QWidget*>("GBGlobalMainSwitch")->isHidden());
  // Back to the controller: its list starts empty again.
  ASSERT_TRUE(FForm->ChangeDeviceType(dtRDC210));
  EXPECT_EQ(FForm->CurrentDeviceList()->Count(), 1);
}

// The device stops answering after the connection was made: the read ends in the error
// box within the time-out, and the window's timers keep running meanwhile.
TEST_F(DeviceOperationsTest, SilentDeviceEndsInTheErrorBoxWithoutFreezing) {
  StartTcp();
  if (HasFailure()) return;
  ASSERT_EQ(::kill(pid_t(FSim.Process().Pid()), SIGSTOP), 0);
  int ticks = 0;
  QSet<QString> seen;  // what the window showed while it waited
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    ++ticks;
    seen << LastSync();
    if (FForm->menuBar()->actions().front()->isEnabled()) seen << "menu enabled";
    if (FForm->findChild<QWidget*>("PanelReadWrite")->isEnabled()) seen << "panel enabled";
  });
  ticker.start(20);
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(FForm->ReadSettings());
  const qint64 ms = clock.elapsed();
  ::kill(pid_t(FSim.Process().Pid()), SIGCONT);
  EXPECT_LT(ms, 30000);
  // At least a third of the ticks a free event loop would have had.
  EXPECT_GT(ticks, ms / 20 / 3) << ms << " ms, " << ticks << " ticks";
  // The software check before the read waits too, while the label still says "not yet".
  EXPECT_TRUE(seen.remove("Settings synchronized: working..."));
  seen.remove("Settings synchronized: not yet");
  EXPECT_TRUE(seen.isEmpty()) << QStringList(seen.begin(), seen.end()).join(", ").toStdString();
  ASSERT_EQ(FBoxes.size(), 1) << FBoxes.join("\n--\n").toStdString();
  EXPECT_TRUE(FBoxes[0].startsWith("Error reading settings:\n")) << FBoxes[0].toStdString();
  EXPECT_EQ(LastSync(), "Settings not succesfully synchronized.");
  // Everything is usable again.
  EXPECT_TRUE(FForm->findChild<QWidget*>("PanelReadWrite")->isEnabled());
  EXPECT_TRUE(FForm->menuBar()->actions().front()->isEnabled());

  // Gone altogether: the check before the read finds nobody, and nothing is read.
  FSim.Stop();
  FForm->DeviceConnection()->CheckConnection();
  ASSERT_FALSE(FForm->DeviceConnection()->Connected());
  FBoxes.clear();
  const QString label = LastSync();
  EXPECT_FALSE(FForm->ReadSettings());
  EXPECT_EQ(FBoxes, QStringList{"Connection errors:\nCould not read settings from Device"});
  EXPECT_EQ(LastSync(), label);
}

// With the main switch on, No sends no write at all; Yes turns the switch off and writes.
TEST_F(DeviceOperationsTest, MainSwitchQuestionBeforeWriting) {
  StartTcp();
  if (HasFailure()) return;
  ASSERT_TRUE(FForm->ReadSettings()) << FBoxes.join('\n').toStdString();
  TDeviceProperties* device = FForm->CurrentDeviceList()->Items(0);
  SetMainSwitch(*device, FForm->DeviceConnection()->DeviceLink(), true);

  auto writes = [this] {
    QStringList out;
    for (const QString& r : FSim.Requests())
      if (r.contains(QLatin1String("fc=6 ")) || r.contains(QLatin1String("fc=16 "))) out << r;
    return out;
  };
  FSim.ClearLog();
  AnswerMainSwitch(false);
  EXPECT_FALSE(FForm->WriteSettings());
  ASSERT_EQ(FSwitchTexts.size(), 1);
  EXPECT_TRUE(FSwitchTexts[0].contains("Main switch on the RDC 210 device is On")) << FSwitchTexts[0].toStdString();
  EXPECT_TRUE(FSwitchTexts[0].contains("Do you want Kelvanto to turn Main switch Off before continuing?"));
  EXPECT_EQ(writes(), QStringList{});
  EXPECT_TRUE(FBoxes.isEmpty()) << FBoxes.join('\n').toStdString();

  AnswerMainSwitch(true);
  EXPECT_TRUE(FForm->WriteSettings()) << FBoxes.join('\n').toStdString();
  EXPECT_EQ(FSwitchTexts.size(), 2);
  EXPECT_GT(writes().size(), 2);
  EXPECT_FALSE(ReadBack()->MBItem(device->MainSwitchRow())->IntValue());
}

// Pictures of the connected window in both styles, over TCP and over RTU, for looking at
// by eye: written only when KV_SCREENSHOT_DIR names a folder.
TEST_F(DeviceOperationsTest, ScreenshotsOfTheConnectedWindow) {
  const QString dir = qEnvironmentVariable("KV_SCREENSHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
  for (const char* link : {"tcp", "rtu"}) {
    if (QByteArray(link) == "tcp")
      StartTcp();
    else
      StartRtu();
    if (HasFailure()) return;
    ASSERT_TRUE(FForm->ReadSettings()) << FBoxes.join('\n').toStdString();
    FForm->resize(1280, 800);
    for (bool dark : {false, true}) {
      ASSERT_TRUE(FForm->SetTheme(dark));
      QTest::qWait(200);
      const QString file = QStringLiteral("%1/window-%2-%3.png").arg(dir, link, dark ? "dark" : "light");
      EXPECT_TRUE(FForm->grab().save(file, "PNG")) << file.toStdString();
    }
    FForm.reset();
    FSim.Stop();
  }
}
