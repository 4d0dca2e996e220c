// SPDX-License-Identifier: GPL-3.0-or-later
// The QVA frame against a simulated QVA over loopback TCP: service access with the real
// password dialog, reads and writes, the opening degree, status updates, the mobile
// exchange file and the software update dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QProgressBar>
#include <QScrollBar>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <memory>

#include "base/ini_file.h"
#include "devices/device_family_registry.h"
#include "devices/qva/qva_exchange_file.h"
#include "devices/qva/qva_labels.h"
#include "devices/qva/qva_properties.h"
#include "model/process_state.h"
#include "operations/device_link.h"
#include "screens/frame_device_connection.h"
#include "screens/qva/device_software_update_dlg.h"
#include "screens/qva/frame_qva_export.h"
#include "screens/qva/frame_qva_main.h"
#include "screens/qva/frame_qva_pages.h"
#include "screens/qva/service_password_dlg.h"
#include "tests/support/test_support.h"
#include "widgets/grid.h"
#include "widgets/grid_model.h"
#include "widgets/ipv4_edit.h"
#include "widgets/numerical_input.h"
#include "widgets/page_control.h"
#include "widgets/visual_style.h"

using namespace kv;

namespace {

constexpr quint32 kPassword = 20240312;
constexpr quint32 kLoopback = 0x7F000001u;

// Answers the service password dialogs as a user would: types each answer and presses
// OK; once the answers are used up, presses Cancel.
class TPasswordUser : public QObject {
 public:
  explicit TPasswordUser(QStringList answers) : FAnswers(std::move(answers)) {
    FTimer.setInterval(10);
    connect(&FTimer, &QTimer::timeout, this, [this] { Answer(); });
    FTimer.start();
  }
  int Shown = 0;
  QStringList Texts;

 private:
  void Answer() {
    auto* dlg = qobject_cast<TServicePasswordDlg*>(QApplication::activeModalWidget());
    if (!dlg || !dlg->isVisible() || dlg->property("answered").toBool()) return;
    dlg->setProperty("answered", true);
    Texts << dlg->findChild<QLabel*>("LblPassword")->text();
    if (Shown++ < FAnswers.size()) {
      auto* edit = dlg->findChild<QLineEdit*>("EdPassword");
      edit->selectAll();
      QTest::keyClicks(edit, FAnswers[Shown - 1]);
      QTest::mouseClick(dlg->findChild<QPushButton*>("BtnOK"), Qt::LeftButton);
    } else {
      QTest::mouseClick(dlg->findChild<QPushButton*>("BtnCancel"), Qt::LeftButton);
    }
  }
  QStringList FAnswers;
  QTimer FTimer;
};

struct TWrite {
  int Start, Count;
};

class QvaFrameTest : public ::testing::Test {
 protected:
  void SetUp() override { qputenv("KELVANTO_DEVSIM_SERVICE_PASSWORD", QByteArray::number(kPassword)); }
  void TearDown() override {
    Frame.reset();
    SetCurrentDeviceVersion(Before);
  }

  void Start(const QStringList& extra = {}) {
    QString err;
    ASSERT_TRUE(Sim.Start(QStringList{"--tcp", "127.0.0.1:0", "--family", "qva", "--version", "15.21", "--freeze",
                                      "--log", Sim.LogFile()} +
                              extra,
                          1, &err))
        << err.toStdString();
    Handler.LoadFromIni(TIniFile());
    Handler.SetConnectionTimeout(1000);
    Handler.SetReadTimeout(1000);
    Handler.SetTimeout(1000);
    Handler.SetModbusConnectionType(mctTCPIP);
    Handler.SetTCPIPPort(Sim.TcpPort());
    Conn.OnMessageDlg = [this](QObject*, const QString& msg, int, QMessageBox::StandardButtons, QMessageBox::Icon) {
      Messages << msg;
      return QMessageBox::Ok;
    };
    Conn.SetConnectionHandler(&Handler);
    Conn.findChild<TIPv4Edit*>("EdIPAddress")->SetAddress(kLoopback);
    Device = CreateFamilyProperties(dtQVA);
    // As the main window does: the description takes the address the page shows.
    Device->FDeviceAddress = Conn.DeviceAddress();
    Frame = std::make_unique<TFrameQVAMain>();
    Frame->Link = &Conn.DeviceLink();
    Frame->DeviceProperties = Device.get();
    Frame->UpdatePostTransferWaitMs = 100;
    Frame->OnMessageDlg = [this](QObject*, const QString& msg, int, QMessageBox::StandardButtons,
                                 QMessageBox::Icon) {
      Messages << msg;
      return Answer;
    };
    Frame->SetupDevice(&Conn, nullptr, nullptr, nullptr, nullptr, true, false);
    Frame->UpdateUIFromProperties(Device.get(), false, false);
    Frame->resize(1000, 760);
    Frame->show();
    // Connected from the frame's own connection page.
    QTest::mouseClick(Conn.findChild<QPushButton*>("BtnConnectTCP"), Qt::LeftButton);
    ASSERT_TRUE(Conn.Connected()) << Messages.join('\n').toStdString();
    Sim.ClearLog();
  }

  // Grants service access behind the frame's back, as another tool on the bus would.
  void LogIn() {
    std::unique_ptr<TDeviceProperties> raw = CreateFamilyProperties(dtQVA);
    raw->SetMBHandler(&Handler);
    raw->ParamHandler()->WriteValuesToDevice(3160, TWordList{uint16_t(kPassword >> 16), uint16_t(kPassword & 0xFFFF)});
    WaitOrFail(*raw->ParamHandler(), Conn.DeviceLink(), QStringLiteral("log in"));
    Sim.ClearLog();
  }

  int ReadRegister(uint16_t addr) {
    std::unique_ptr<TDeviceProperties> raw = CreateFamilyProperties(dtQVA);
    raw->SetMBHandler(&Handler);
    raw->ParamHandler()->ReadValuesFromDevice(addr, 1);
    WaitOrFail(*raw->ParamHandler(), Conn.DeviceLink(), QStringLiteral("read"));
    return raw->ParamHandler()->RawValueList().empty() ? -1 : raw->ParamHandler()->RawValueList().front();
  }

  // The requests of one kind in the log: "fc=16 start=3160 count=2" → {3160, 2}.
  QList<TWrite> Requests(const QList<int>& functions) const {
    QList<TWrite> out;
    for (const QString& r : Sim.Requests()) {
      int fc = 0, start = 0, count = 0;
      for (const QString& part : r.split(' ')) {
        if (part.startsWith("fc=")) fc = part.mid(3).toInt();
        if (part.startsWith("start=")) start = part.mid(6).toInt();
        if (part.startsWith("count=")) count = part.mid(6).toInt();
      }
      if (functions.contains(fc)) out << TWrite{start, count};
    }
    return out;
  }
  QList<TWrite> Writes() const { return Requests({6, 16}); }
  static bool Covers(const TWrite& w, int first, int last) { return w.Start <= last && w.Start + w.Count - 1 >= first; }

  test::TDevSim Sim;
  TModbusConnectionHandler Handler;
  TFrameDeviceConnection Conn;
  std::unique_ptr<TDeviceProperties> Device;
  std::unique_ptr<TFrameQVAMain> Frame;
  QStringList Messages;
  QMessageBox::StandardButton Answer = QMessageBox::Yes;
  TDeviceVersion Before = CurrentDeviceVersion();
};

// A device already at service level is read and written without a word to the user; the
// write leaves the connection settings alone and ends by marking the device configured.
TEST_F(QvaFrameTest, ServiceLevelDeviceReadAndWrittenWithoutDialog) {
  Start();
  LogIn();
  TPasswordUser user({});
  ASSERT_TRUE(Frame->ReadParameters()) << Frame->ParamErrors.join('\n').toStdString();
  Device->MBItem(qva::ID56)->SetIntValue(Device->MBItem(qva::ID56)->IntValue() == 40 ? 60 : 40);
  const int backlight = Device->MBItem(qva::ID56)->IntValue();
  Frame->SetUIParameters();
  Sim.ClearLog();
  ASSERT_TRUE(Frame->WriteParameters(false)) << Frame->ParamErrors.join('\n').toStdString();
  EXPECT_EQ(user.Shown, 0);
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();

  const QList<TWrite> writes = Writes();
  ASSERT_FALSE(writes.isEmpty());
  int marks = 0;
  for (const TWrite& w : writes) {
    EXPECT_FALSE(Covers(w, 3100, 3104)) << w.Start;
    EXPECT_FALSE(Covers(w, 3180, 3187)) << w.Start;
    if (Covers(w, 3089, 3089)) ++marks;
  }
  EXPECT_EQ(marks, 1);
  EXPECT_EQ(writes.last().Start, 3089);
  EXPECT_EQ(ReadRegister(3089), 1);
  EXPECT_EQ(ReadRegister(Device->MBItem(qva::ID56)->FAddr), backlight);
}

// The password typed into the dialog is kept for the frame's life: after the QVA
// restarted (and so fell back to read-only) it is sent again before anyone is asked.
TEST_F(QvaFrameTest, RememberedPasswordSentBeforeAsking) {
  Start({"--reboot-ms", "150"});
  TPasswordUser user({QString::number(kPassword)});
  ASSERT_TRUE(Frame->ReadParameters()) << Frame->ParamErrors.join('\n').toStdString();
  EXPECT_EQ(user.Shown, 1);
  EXPECT_EQ(user.Texts.value(0), "Enter service password for QVA with device ID = 127.0.0.1");

  // "Reboot QVA" from the Actions page, confirmed.
  Frame->ShowPage(Frame->ActionsPage());
  Messages.clear();
  QTest::mouseClick(Frame->ActionsPage()->findChild<QPushButton*>("BtnReboot"), Qt::LeftButton);
  ASSERT_FALSE(Messages.isEmpty());
  EXPECT_TRUE(Messages[0].startsWith("Are you sure you want to reboot the QVA?\r\n\r\n(Note,"))
      << Messages[0].toStdString();
  QTest::qWait(400);
  Sim.ClearLog();
  ASSERT_TRUE(Frame->ReadParameters()) << Frame->ParamErrors.join('\n').toStdString();
  EXPECT_EQ(user.Shown, 1);
  const QStringList requests = Sim.Requests();
  ASSERT_GE(requests.size(), 3);
  EXPECT_TRUE(requests[0].endsWith("fc=3 start=3058 count=1")) << requests[0].toStdString();
  EXPECT_TRUE(requests[1].endsWith("fc=16 start=3160 count=2")) << requests[1].toStdString();
}

// Four wrong passwords end the dialog loop with the message; every later attempt shows
// it at once and sends nothing.
TEST_F(QvaFrameTest, FourWrongPasswordsEndAccessForGood) {
  Start();
  const QString tooMany = "Too many attempts reading/writing from/to QVA with invalid Service password";
  TPasswordUser user({"11", "22", "33", "44", "55"});
  EXPECT_FALSE(Frame->ReadParameters());
  EXPECT_EQ(user.Shown, 4);
  EXPECT_EQ(Messages, QStringList{tooMany});
  EXPECT_EQ(Frame->InvalidWriteAttempts(), 4);

  Messages.clear();
  Sim.ClearLog();
  EXPECT_FALSE(Frame->WriteParameters(false));
  Frame->UpdateStatus();
  EXPECT_EQ(user.Shown, 4);
  EXPECT_EQ(Messages, (QStringList{tooMany, tooMany}));
  EXPECT_TRUE(Sim.Requests().isEmpty()) << Sim.Requests().join('\n').toStdString();
}

// With the manual input disabled (operation Auto, signal from Modbus) the button writes
// the Modbus setpoint, in hundredths, and sits beside it.
TEST_F(QvaFrameTest, SetOpeningDegreeWritesModbusSetpoint) {
  Start();
  LogIn();
  ASSERT_TRUE(Frame->ReadParameters()) << Frame->ParamErrors.join('\n').toStdString();
  TFrameControlParameters* page = Frame->ControlPage();
  Frame->ShowPage(page);
  page->findChild<QComboBox*>("CmbID1")->setCurrentIndex(0);  // Auto
  page->findChild<QComboBox*>("CmbID3")->setCurrentIndex(4);  // Modbus
  EXPECT_FALSE(page->findChild<QSpinBox*>("SpinID4")->isEnabled());
  auto* setpoint = page->findChild<TNumericalInput*>("InpID203");
  ASSERT_TRUE(setpoint->isEnabled());
  ASSERT_TRUE(page->BtnSetOD->isEnabled());
  EXPECT_EQ(page->BtnSetOD->y(), setpoint->y());
  setpoint->selectAll();
  QTest::keyClicks(setpoint, "37.25");
  Sim.ClearLog();
  QTest::mouseClick(page->BtnSetOD, Qt::LeftButton);
  const QList<TWrite> writes = Writes();
  ASSERT_EQ(writes.size(), 1) << Sim.Requests().join('\n').toStdString();
  EXPECT_EQ(writes[0].Start, 3004);
  EXPECT_EQ(ReadRegister(3004), 3725);
}

// A status update reads every register once (ID8a and ID8b share 3010) and shows the
// read-out.
TEST_F(QvaFrameTest, StatusUpdateReadsSharedRegisterOnce) {
  Start();
  LogIn();
  ASSERT_TRUE(Frame->ReadParameters()) << Frame->ParamErrors.join('\n').toStdString();
  TModbusParameterList* params = Device->Params();
  ASSERT_TRUE(params->Params(qva::ID8a)->Visible(params));
  ASSERT_TRUE(params->Params(qva::ID8b)->Visible(params));
  Frame->ShowPage(Frame->StatusMemo()->parentWidget());
  Sim.ClearLog();
  QTest::mouseClick(Frame->findChild<QPushButton*>("BtnUpdateStatus"), Qt::LeftButton);
  int reads3010 = 0;
  for (const TWrite& r : Requests({3, 4}))
    if (Covers(r, 3010, 3010)) ++reads3010;
  EXPECT_EQ(reads3010, 1) << Sim.Requests().join('\n').toStdString();
  const QString shown = Frame->StatusMemo()->toPlainText();
  EXPECT_TRUE(shown.contains("\nOperation\n")) << shown.toStdString();
  EXPECT_TRUE(shown.contains("    ID48. ")) << shown.toStdString();
  EXPECT_TRUE(Frame->ErrorMemo()->toPlainText().isEmpty());

  // Every 0 seconds never fires; the button is off while automatic updates run.
  Frame->StatusIntervalSpin()->setValue(0);
  Frame->AutoStatusBox()->setChecked(true);
  EXPECT_FALSE(Frame->findChild<QPushButton*>("BtnUpdateStatus")->isEnabled());
  EXPECT_FALSE(Frame->StatusTimer().isActive());
  Frame->AutoStatusBox()->setChecked(false);
}

// What goes to the mobile app comes back: every row the file carries.
TEST_F(QvaFrameTest, MobileExportThenImportRestoresEveryRow) {
  Start();
  LogIn();
  ASSERT_TRUE(Frame->ReadParameters()) << Frame->ParamErrors.join('\n').toStdString();
  auto* qva = static_cast<TQVAProperties*>(Device.get());
  qva->SetQVAName("Cold room 2");
  Device->MBItem(qva::ID56)->SetIntValue(33);
  Device->MBItem(qva::ID20)->SetIntValue(2);
  Frame->SetUIParameters();
  test::TTempDir dir;
  const QString file = dir.Path() + "/valve.kelvantomobile";
  ASSERT_TRUE(Frame->ExportToKelvantoMobile(file)) << Messages.join('\n').toStdString();

  auto fresh = CreateFamilyProperties(dtQVA);
  fresh->FDeviceAddress = Device->FDeviceAddress;
  Frame->UpdateUIFromProperties(fresh.get(), false, true);
  ASSERT_TRUE(Frame->ImportFromKelvantoMobile(file)) << Messages.join('\n').toStdString();
  int compared = 0;
  for (int l = 0; l < Device->Params()->Count(); ++l) {
    if (!qva::IsExchangeRow(*qva, l)) continue;
    ++compared;
    EXPECT_EQ(fresh->MBItem(l)->FValue, Device->MBItem(l)->FValue) << Device->MBItem(l)->WPXLabel().toStdString();
  }
  EXPECT_GT(compared, 30);
  EXPECT_EQ(Frame->SettingsPage()->EdName->text(), "Cold room 2");
}

// A whole transfer through the dialog, started from the connection page; the same image
// again is refused by the QVA with the information.
TEST_F(QvaFrameTest, SoftwareUpdateThroughTheDialog) {
  test::TTempDir dir;
  QByteArray running(300, '\0'), fresh(300, '\0');
  for (int i = 0; i < 300; ++i) {
    running[i] = char(i);
    fresh[i] = char(i * 7 + 3);
  }
  const QString image = dir.Path() + "/running.bin", package = dir.Path() + "/new.bin";
  for (auto [name, bytes] : {std::pair{image, running}, std::pair{package, fresh}}) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  Start({"--image", image, "--reboot-ms", "150"});
  TPasswordUser user({QString::number(kPassword)});
  QStringList statuses;
  QString duration;
  int progressMax = 0, progress = 0;
  // Presses "Update device software" in the dialog, notes what it shows, then closes it.
  auto driveDialog = [&] {
    QTimer::singleShot(50, [&] {
      auto* dlg = qobject_cast<TDeviceSoftwareUpdateDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(dlg, nullptr);
      EXPECT_FALSE(dlg->findChild<QLineEdit*>("EdFile")->isVisible());
      QTest::mouseClick(dlg->findChild<QPushButton*>("BtnUpdate"), Qt::LeftButton);
      statuses << dlg->findChild<QLabel*>("LblStatus")->text();
      duration = dlg->findChild<QLabel*>("LblDuration")->text();
      progressMax = dlg->findChild<QProgressBar*>("PBUpdate")->maximum();
      progress = dlg->findChild<QProgressBar*>("PBUpdate")->value();
      QTest::mouseClick(dlg->findChild<QPushButton*>("BtnClose"), Qt::LeftButton);
    });
  };
  driveDialog();
  Conn.UpdateDeviceSW(package);
  EXPECT_EQ(statuses.value(0), "Done updating the QVA device software. You can now close this dialog");
  EXPECT_TRUE(duration.startsWith("Duration (mm:ss) = 00:")) << duration.toStdString();
  EXPECT_EQ(progressMax, 2);  // 150 words: two blocks of at most 112
  EXPECT_EQ(progress, 2);
  EXPECT_EQ(Conn.findChild<QLabel*>("LblDeviceSoftwareStatus")->text(),
            "Device software updated. Connect again once the device has restarted");
  QFile taken(image);
  ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
  EXPECT_EQ(taken.readAll(), fresh);
  // The automatic connection options are back as they were.
  EXPECT_FALSE(Conn.AutoConnectOnDeviceIDChange());

  QTest::qWait(400);  // the QVA restarts with the new software
  Messages.clear();
  driveDialog();
  EXPECT_FALSE(Frame->RunDeviceSoftwareUpdate(package));
  EXPECT_TRUE(Messages.contains("Existing device software is equal to new device software"))
      << Messages.join('\n').toStdString();
  EXPECT_EQ(user.Shown, 1);  // the remembered password did
}

// Names the device cannot keep are refused with the list of allowed characters; "Write
// name" writes the eight name registers at once.
TEST_F(QvaFrameTest, NameCheckedAndWrittenAsOneBlock) {
  Start();
  LogIn();
  ASSERT_TRUE(Frame->ReadParameters()) << Frame->ParamErrors.join('\n').toStdString();
  TFrameSettings* page = Frame->SettingsPage();
  Frame->ShowPage(page);
  page->EdName->setText(QString::fromUtf8("K\xc3\xbchlraum"));
  Sim.ClearLog();
  QTest::mouseClick(page->BtnWriteName, Qt::LeftButton);
  ASSERT_EQ(Messages.size(), 1);
  EXPECT_TRUE(Messages[0].startsWith("Invalid characters used in QVA name.\r\n"));
  EXPECT_EQ(page->EdName->selectedText(), page->EdName->text());
  EXPECT_TRUE(Writes().isEmpty());

  page->EdName->setText("Cold room 2");
  QTest::mouseClick(page->BtnWriteName, Qt::LeftButton);
  const QList<TWrite> writes = Writes();
  ASSERT_EQ(writes.size(), 1);
  EXPECT_EQ(writes[0].Start, 3068);
  EXPECT_EQ(writes[0].Count, 8);
  EXPECT_EQ(ReadRegister(3068), ('C' << 8) | 'o');
}


// The connection settings go as blocks of their own, only after the question; the
// calibration buttons write the calibration command; a tab's content undocks.
TEST_F(QvaFrameTest, ConnectionBlocksCalibrationAndUndocking) {
  Start();
  LogIn();
  ASSERT_TRUE(Frame->ReadParameters()) << Frame->ParamErrors.join('\n').toStdString();
  TFrameConnectionSettings* page = Frame->ConnectionSettingsPage();
  Frame->ShowPage(page);
  // Over TCP the Ethernet settings are the ones to edit; IPv4 edits only for "Static IP".
  EXPECT_TRUE(page->GBEthernet->isEnabled());
  EXPECT_FALSE(page->GBRS485->isEnabled());
  page->CmbIPMode->setCurrentIndex(1);
  EXPECT_FALSE(page->EdIP->isEnabled());
  page->CmbIPMode->setCurrentIndex(0);
  EXPECT_TRUE(page->EdIP->isEnabled());

  Answer = QMessageBox::No;
  Messages.clear();
  Sim.ClearLog();
  QTest::mouseClick(page->BtnWrite, Qt::LeftButton);
  EXPECT_EQ(Messages, QStringList{"Changing connection parameters means that you will loose your current "
                                  "connection.\r\nDo you want to continue?"});
  EXPECT_TRUE(Writes().isEmpty());
  Answer = QMessageBox::Yes;
  QTest::mouseClick(page->BtnWrite, Qt::LeftButton);
  QList<TWrite> writes = Writes();
  ASSERT_EQ(writes.size(), 1) << Sim.Requests().join('\n').toStdString();
  EXPECT_EQ(writes[0].Start, 3180);
  EXPECT_EQ(writes[0].Count, 8);

  Sim.ClearLog();
  QTest::mouseClick(page->BtnRead, Qt::LeftButton);
  bool readBlock = false;
  for (const TWrite& r : Requests({3, 4})) readBlock = readBlock || Covers(r, 3180, 3187);
  EXPECT_TRUE(readBlock) << Sim.Requests().join('\n').toStdString();
  EXPECT_TRUE(Frame->ErrorMemo()->toPlainText().isEmpty()) << Frame->ErrorMemo()->toPlainText().toStdString();

  Frame->ShowPage(Frame->ActionsPage());
  Sim.ClearLog();
  QTest::mouseClick(Frame->ActionsPage()->findChild<QPushButton*>("BtnExtendedCalibration"), Qt::LeftButton);
  writes = Writes();
  ASSERT_EQ(writes.size(), 1) << Sim.Requests().join('\n').toStdString();
  EXPECT_EQ(writes[0].Start, Device->MBItem(qva::ID17)->FAddr);
  EXPECT_EQ(Device->MBItem(qva::ID17)->IntValue(), 2);

  Frame->ShowPage(Frame->StatusMemo());
  Frame->UndockCurrentTab();
  QWidget* window = Frame->StatusMemo()->window();
  ASSERT_NE(window, Frame->window());
  EXPECT_EQ(window->windowTitle(), "Status");
  window->close();
  QTest::qWait(20);
  EXPECT_EQ(Frame->StatusMemo()->window(), Frame->window());
  // A second double-click on the tab brings the page back too.
  Frame->UndockCurrentTab();
  ASSERT_NE(Frame->StatusMemo()->window(), Frame->window());
  Frame->UndockCurrentTab();
  EXPECT_EQ(Frame->StatusMemo()->window(), Frame->window());

  // The connection page belongs to the main window: a frame that goes while the page is
  // undocked gives it back whole.
  Frame->ShowPage(&Conn);
  Frame->UndockCurrentTab();
  ASSERT_NE(Conn.window(), Frame->window());
  Frame.reset();
  EXPECT_EQ(Conn.parentWidget(), nullptr);
  EXPECT_TRUE(Conn.Connected());
}


// The parameter sheet of a second device goes silently into the given workbook, and its
// controller lines carry the connected device's identity.
TEST_F(QvaFrameTest, ParameterSheetIntoGivenWorkbook) {
  Start();
  test::TTempDir dir;
  const QString book = dir.Path() + "/devices.xlsx";
  Frame->ExportToExcel(book, 2, false);
  QFile f(book);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << Messages.join('\n').toStdString();
  EXPECT_TRUE(f.read(2) == "PK");  // a workbook is a zip archive
  TFrameQVAExport sheet;
  sheet.SetControllerInfo(Conn.DeviceSWVersion(), Conn.DeviceHWVersion(), Conn.DeviceSerialNumber());
  sheet.Fill(*static_cast<TQVAProperties*>(Device.get()));
  EXPECT_EQ(sheet.Grid()->Model()->Cell(1, 4), "15.21");
  EXPECT_EQ(sheet.Grid()->Model()->ColCount(), 15);
}


// Automatic status updates run while the QVA answers; once it falls silent the next
// update reports the error and switches them off instead of asking again every tick.
TEST_F(QvaFrameTest, SilentDeviceSwitchesAutomaticStatusOff) {
  Start();
  LogIn();
  ASSERT_TRUE(Frame->ReadParameters()) << Frame->ParamErrors.join('\n').toStdString();
  Frame->ShowPage(Frame->StatusMemo());
  Frame->AutoStatusBox()->setChecked(true);
  EXPECT_TRUE(Frame->StatusTimer().isActive());
  EXPECT_FALSE(Frame->StatusMemo()->toPlainText().isEmpty());
  Handler.SetTimeout(300);
  Handler.SetReadTimeout(300);
  Conn.DeviceLink().FTimeoutMs = 300;
  Conn.DeviceLink().FMaxWaitMs = 2000;
  Sim.Stop();
  Frame->UpdateStatus();  // what the next tick does
  EXPECT_FALSE(Frame->AutoStatusBox()->isChecked());
  EXPECT_FALSE(Frame->StatusTimer().isActive());
  EXPECT_TRUE(Frame->findChild<QPushButton*>("BtnUpdateStatus")->isEnabled());
  EXPECT_FALSE(Frame->ErrorMemo()->toPlainText().isEmpty());
}

}  // namespace

namespace {

// Every tab and the update dialog in both styles, for a person to look at:
// KV_SCREENSHOT_DIR names the folder.
TEST_F(QvaFrameTest, Screenshots) {
  const QString dir = qEnvironmentVariable("KV_SCREENSHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
  QDir().mkpath(dir);
  Start();
  LogIn();
  ASSERT_TRUE(Frame->ReadParameters()) << Frame->ParamErrors.join('\n').toStdString();
  Frame->UpdateStatus();
  for (const char* style : {kStyleLight, kStyleDark}) {
    ASSERT_TRUE(ApplyVisualStyle(style));
    const QString tag = QString::fromLatin1(style).remove(QLatin1Char(' '));
    for (int i = 0; i < Frame->Tabs()->count(); ++i) {
      Frame->Tabs()->setCurrentIndex(i);
      QTest::qWait(20);
      EXPECT_TRUE(Frame->grab().save(dir + QStringLiteral("/qva_%1_%2.png").arg(tag).arg(i)));
      // The end of a page that scrolls.
      if (auto* page = Frame->Tabs()->widget(i)->findChild<TFrameParameters*>()) {
        page->ScrollBox()->verticalScrollBar()->setValue(page->ScrollBox()->verticalScrollBar()->maximum());
        QTest::qWait(20);
        EXPECT_TRUE(Frame->grab().save(dir + QStringLiteral("/qva_%1_%2_end.png").arg(tag).arg(i)));
      }
    }
    TDeviceSoftwareUpdateDlg dlg(&Handler, QString(), Frame.get());
    dlg.show();
    QTest::qWait(20);
    EXPECT_TRUE(dlg.grab().save(dir + QStringLiteral("/qva_update_%1.png").arg(tag)));
    TServicePasswordDlg pwd("127.0.0.1", Frame.get());
    pwd.show();
    QTest::qWait(20);
    EXPECT_TRUE(pwd.grab().save(dir + QStringLiteral("/qva_password_%1.png").arg(tag)));
  }
}

}  // namespace
