// SPDX-License-Identifier: GPL-3.0-or-later
// Servicing a QVA valve over Ethernet, the way a service engineer does it: the service
// password (mistyped once), reading the settings, changing them on the pages and writing
// them, opening the valve by hand, handing the settings to the mobile app by mail and
// putting new software on the valve.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

#include "devices/device_family_registry.h"
#include "modbus/modbus_connection_handler.h"
#include "operations/device_link.h"
#include "screens/frame_device_connection.h"
#include "screens/qva/frame_qva_main.h"
#include "screens/qva/frame_qva_pages.h"
#include "tests/journeys/journey_support.h"
#include "widgets/grid.h"
#include "widgets/grid_model.h"
#include "widgets/page_control.h"

namespace kv::test {
namespace {

constexpr quint32 kPassword = 20240312;

// A software image of `bytes` bytes whose content depends on `seed`.
QByteArray Image(int bytes, int seed) {
  QByteArray out(bytes, '\0');
  for (int i = 0; i < bytes; ++i) out[i] = char((i * seed + 3 * seed + i / 7) & 0xFF);
  return out;
}

// The window the engineer works in has the keyboard (a dialog that closed hands it back).
void Activate(QWidget* window) {
  if (QApplication::activeWindow() == window) return;
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// A picture of a window for a person to look at, when KV_SCREENSHOT_DIR names a folder.
void Shot(QWidget* window, const QString& name) {
  const QString dir = qEnvironmentVariable("KV_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  window->grab().save(dir + QStringLiteral("/journey_qva_") + name + QStringLiteral(".png"));
}

// Keyboard input as a person gives it: into the field, everything selected, the new
// text typed, then on to the next field.
void TypeInto(QWidget* field, const QString& text) {
  ASSERT_NE(field, nullptr);
  Activate(field->window());
  field->setFocus();
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(field, text);
  QTest::keyClick(field, Qt::Key_Tab);
}

// An entry of a drop-down list picked with the arrow keys.
void Choose(QComboBox* box, const QString& text) {
  ASSERT_NE(box, nullptr);
  const int target = box->findText(text);
  ASSERT_GE(target, 0) << text.toStdString();
  Activate(box->window());
  box->setFocus();
  while (box->currentIndex() < target) QTest::keyClick(box, Qt::Key_Down);
  while (box->currentIndex() > target) QTest::keyClick(box, Qt::Key_Up);
}

class ServiceQvaJourney : public TJourney {
 protected:
  void SetUp() override {
    TJourney::SetUp();
    // The password the valve knows, the software it runs, and what it held before today.
    FPasswordFile = FFiles.Write("passwords.txt", "service=" + QByteArray::number(kPassword) + "\n");
    FRunningImage = FFiles.Write("running.bin", Image(1000, 5));
    FNewImage = FFiles.Write("QVA_15_22.bin", Image(1000, 11));
    FStateFile = FFiles.Write("valve.state",
                              "link0.id1 reg 3091 42\n"                // backlight 42 %
                              "link0.id1 reg 3068 21569\n"             // name "TA"
                              "link0.id1 reg 3069 20043\nlink0.id1 reg 3070 8247\n");  // "NK", " 7"
    OnModal = [this](QWidget* dialog) { Answer(dialog); };
  }

  TFrameQVAMain* Qva() const { return dynamic_cast<TFrameQVAMain*>(Frame()); }
  template <class T>
  T* Find(const char* name) {
    return Form().findChild<T*>(QLatin1String(name));
  }

  // Selects the device page with this caption as a click on its tab does.
  void OpenTab(const QString& caption) {
    TPageControl* tabs = Qva()->Tabs();
    QTabBar* bar = tabs->tabBar();
    for (int i = 0; i < tabs->count(); ++i) {
      if (tabs->tabText(i).remove('&') != caption) continue;
      ASSERT_TRUE(tabs->isTabVisible(i)) << caption.toStdString();
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
      ASSERT_EQ(tabs->currentIndex(), i) << caption.toStdString();
      return;
    }
    FAIL() << "no tab " << caption.toStdString();
  }

  void Click(const char* name) {
    auto* b = Find<QPushButton>(name);
    ASSERT_NE(b, nullptr) << name;
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << name;
    Activate(b->window());
    QTest::mouseClick(b, Qt::LeftButton);
  }

  // What the valve holds, read over a link of our own program (not through the pages).
  std::vector<int> DeviceRegisters(uint16_t first, int count) {
    std::unique_ptr<TDeviceProperties> raw = CreateFamilyProperties(dtQVA);
    raw->SetMBHandler(&Form().ConnectionHandler());
    raw->ParamHandler()->ReadValuesFromDevice(first, count);
    WaitOrFail(*raw->ParamHandler(), Form().DeviceConnection()->DeviceLink(), QStringLiteral("read back"));
    const auto& words = raw->ParamHandler()->RawValueList();
    return std::vector<int>(words.begin(), words.end());
  }
  int DeviceRegister(uint16_t addr) {
    const std::vector<int> w = DeviceRegisters(addr, 1);
    return w.empty() ? -1 : w.front();
  }

  // The line of the status read-out that shows this code.
  QString StatusLine(const QString& code) const {
    for (const QString& l : Qva()->StatusMemo()->toPlainText().split('\n'))
      if (l.trimmed().startsWith(code + ". ")) return l;
    return {};
  }

  // The engineer at the dialogs: the service password as FPasswords says, the software
  // update with FUpdateFile.
  void Answer(QWidget* dialog) {
    if (dialog->objectName() == QLatin1String("ServicePasswordDlg")) {
      if (dialog->property("kvAnswered").toBool()) return;
      dialog->setProperty("kvAnswered", true);
      FPasswordPrompts << dialog->findChild<QLabel*>("LblPassword")->text();
      if (FPasswords.isEmpty()) {
        QTest::mouseClick(dialog->findChild<QPushButton*>("BtnCancel"), Qt::LeftButton);
        return;
      }
      auto* edit = dialog->findChild<QLineEdit*>("EdPassword");
      edit->selectAll();
      QTest::keyClicks(edit, FPasswords.takeFirst());
      Shot(dialog, QStringLiteral("password"));
      QTest::mouseClick(dialog->findChild<QPushButton*>("BtnOK"), Qt::LeftButton);
      return;
    }
    if (dialog->objectName() == QLatin1String("DeviceSoftwareUpdateDlg")) {
      auto* bar = dialog->findChild<QProgressBar*>("PBUpdate");
      auto* status = dialog->findChild<QLabel*>("LblStatus");
      if (!dialog->property("kvStarted").toBool()) {
        dialog->setProperty("kvStarted", true);
        ++FUpdateDialogs;
        // The file field is there when the update was started by hand.
        auto* edit = dialog->findChild<QLineEdit*>("EdFile");
        FUpdateFileAsked = edit && edit->isVisible();
        if (FUpdateFileAsked) TypeInto(edit, FUpdateFile);
        // The transfer runs inside the click; the dialog stays up meanwhile.
        auto* update = dialog->findChild<QPushButton*>("BtnUpdate");
        QTimer::singleShot(0, update, [dialog, update] {
          dialog->setProperty("kvRunning", true);
          update->click();
          dialog->setProperty("kvDone", true);
        });
        return;
      }
      if (!dialog->property("kvRunning").toBool() || dialog->property("kvClosed").toBool()) return;
      if (!status->text().isEmpty() && !FUpdateStatuses.contains(status->text())) FUpdateStatuses << status->text();
      if (!dialog->property("kvDone").toBool()) return;
      dialog->setProperty("kvClosed", true);
      Shot(dialog, QStringLiteral("update_%1").arg(FUpdateDialogs));
      FUpdateProgress = bar->text();
      FUpdateDuration = dialog->findChild<QLabel*>("LblDuration")->text();
      QMetaObject::invokeMethod(dialog->findChild<QPushButton*>("BtnClose"), &QAbstractButton::click,
                                Qt::QueuedConnection);
    }
  }

  QString FPasswordFile, FRunningImage, FNewImage, FStateFile;
  QStringList FPasswords;        // typed into the password dialogs, in order; then Cancel
  QStringList FPasswordPrompts;  // the label of every password dialog shown
  QString FUpdateFile;
  int FUpdateDialogs = 0;
  bool FUpdateFileAsked = false;
  QStringList FUpdateStatuses;
  QString FUpdateProgress, FUpdateDuration;
};

TEST_F(ServiceQvaJourney, PasswordSettingsOpeningDegreeMobileAppAndNewSoftware) {
  // A QVA on the Ethernet with software 15.21; the engineer picks "Modbus TCP/IP
  // (Ethernet)" on the connection page with the valve's address, which connects.
  StartTcpSim("qva", {"--version", "15.21", "--password-file", FPasswordFile, "--image", FRunningImage, "--state",
                      FStateFile, "--reboot-ms", "300"});
  ConnectTcp(dtQVA);
  ASSERT_EQ(Form().DeviceType(), dtQVA);
  ASSERT_NE(Qva(), nullptr);
  TKvGridModel* info = Find<TKvGrid>("GridDeviceInfo")->Model();
  bool shownVersion = false;
  for (int r = 0; r < info->RowCount(); ++r) shownVersion = shownVersion || info->Cell(r, 1) == "15.21";
  EXPECT_TRUE(shownVersion) << "the connection page names the valve's software";
  FBoxes.clear();

  // Read settings: the valve wants the service password. Not at hand at first: Cancel
  // reads nothing, and there is no error to tell.
  Click("BtnReadParameters");
  EXPECT_EQ(FPasswordPrompts.size(), 1);
  EXPECT_TRUE(FBoxes.isEmpty()) << FBoxes.join('\n').toStdString();
  EXPECT_EQ(Find<QLabel>("LblLastSync")->text(), "Settings not succesfully synchronized.");
  // Again: the first one is mistyped and refused (the dialog comes back), the second is
  // right.
  FPasswordPrompts.clear();
  FPasswords = {"20240313", QString::number(kPassword)};
  Click("BtnReadParameters");
  EXPECT_EQ(FPasswordPrompts.join('\n').toStdString(),
            QStringList(2, "Enter service password for QVA with device ID = 127.0.0.1").join('\n').toStdString());
  EXPECT_EQ(Qva()->InvalidWriteAttempts(), 1);
  EXPECT_TRUE(FBoxes.isEmpty()) << FBoxes.join('\n').toStdString();
  EXPECT_TRUE(Find<QLabel>("LblLastSync")->text().startsWith("Settings synchronized: ")) << Find<QLabel>("LblLastSync")->text().toStdString();
  EXPECT_FALSE(Find<QLabel>("LblLastSync")->text().contains("working"));
  // The pages show what the valve held, not the factory values.
  OpenTab("Settings");
  TFrameSettings* settings = Qva()->SettingsPage();
  EXPECT_EQ(settings->findChild<QSpinBox*>("SpinID56")->value(), 42);
  EXPECT_EQ(settings->EdName->text(), "TANK 7");
  Shot(&Form(), QStringLiteral("settings_read"));

  // Change settings on the pages: the operation to Manual, the backlight, the service
  // interval, Bluetooth off and a new name; then write them.
  OpenTab("Control");
  Choose(Qva()->ControlPage()->findChild<QComboBox*>("CmbID1"), "Manual");
  OpenTab("Settings");
  TypeInto(settings->findChild<QSpinBox*>("SpinID56"), "70");
  TypeInto(settings->findChild<QWidget*>("InpID234"), "180");
  Choose(settings->findChild<QComboBox*>("CmbID54"), "Disable");
  TypeInto(settings->EdName, "Cold room 3");
  Click("BtnWriteParameters");
  EXPECT_TRUE(FBoxes.isEmpty()) << FBoxes.join('\n').toStdString();
  EXPECT_EQ(FPasswordPrompts.size(), 2) << "the accepted password is remembered";
  EXPECT_TRUE(Find<QLabel>("LblLastSync")->text().startsWith("Settings synchronized: "));
  EXPECT_TRUE(Qva()->ErrorMemo()->toPlainText().isEmpty()) << Qva()->ErrorMemo()->toPlainText().toStdString();
  // The valve holds them.
  EXPECT_EQ(DeviceRegister(3000), 1);    // QVA operation Manual
  EXPECT_EQ(DeviceRegister(3091), 70);   // backlight
  EXPECT_EQ(DeviceRegister(3065), 180);  // service interval
  EXPECT_EQ(DeviceRegister(3076), 0);    // Bluetooth disabled
  EXPECT_EQ(DeviceRegister(3089), 1);    // configured
  const std::vector<int> name = DeviceRegisters(3068, 8);
  QByteArray nameBytes;
  for (int w : name) nameBytes += char(w >> 8), nameBytes += char(w & 0xFF);
  EXPECT_EQ(nameBytes, QByteArray("Cold room 3\0\0\0\0\0", 16));

  // Open the valve by hand to 40 %: the manual opening degree, then "Set Opening Degree".
  OpenTab("Control");
  TFrameControlParameters* control = Qva()->ControlPage();
  auto* od = control->findChild<QSpinBox*>("SpinID4");
  ASSERT_TRUE(od->isEnabled());
  TypeInto(od, "40");
  Click("BtnSetOD");
  Shot(&Form(), QStringLiteral("control_manual"));
  EXPECT_EQ(DeviceRegister(3003), 40);
  // The status page: the valve reports the requested opening and gets there.
  OpenTab("Status");
  ASSERT_TRUE(WaitFor(
      [&] {
        Click("BtnUpdateStatus");
        return StatusLine("ID33").endsWith("= 40.00 %");
      },
      15000))
      << Qva()->StatusMemo()->toPlainText().toStdString();
  Shot(&Form(), QStringLiteral("status"));
  EXPECT_TRUE(StatusLine("ID211").endsWith("= 40.00 %")) << StatusLine("ID211").toStdString();
  EXPECT_TRUE(StatusLine("ID226").endsWith("= Manual")) << StatusLine("ID226").toStdString();
  EXPECT_TRUE(Qva()->ErrorMemo()->toPlainText().isEmpty()) << Qva()->ErrorMemo()->toPlainText().toStdString();

  // Export for the mobile app: File > Export To Kelvanto Mobile..., a file name, and the
  // file goes to the mail program.
  const QString mobile = FFiles.File("cold_room_3.kelvantomobile");
  Form().OpenSaveHandler().ExecuteSaveDialog = [&](TFileDialogRequest& req) {
    EXPECT_TRUE(req.Filter.startsWith("Kelvanto mobile files (*.kelvantomobile)|*.kelvantomobile"));
    return mobile;
  };
  Form().Action("ActionExportToKelvantoMobile")->trigger();
  EXPECT_TRUE(FBoxes.isEmpty()) << FBoxes.join('\n').toStdString();
  QFile file(mobile);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
  EXPECT_EQ(json.value("title").toString(), "cold_room_3.kelvantomobile");
  EXPECT_EQ(json.value("firmwareVersionMajor").toInt(), 15);
  EXPECT_EQ(json.value("firmwareVersionMinor").toInt(), 21);
  EXPECT_EQ(json.value("operationMode").toInt(), 1);  // the status read last: Manual
  EXPECT_EQ(json.value("typeName").toString(), "Not configured");
  const QJsonObject params = json.value("parameters").toObject();
  EXPECT_EQ(params.value("53").toString(), "Cold room 3");
  EXPECT_EQ(params.value("56").toString(), "70");
  EXPECT_EQ(params.value("54").toString(), "0");
  EXPECT_EQ(params.value("1").toString(), "1");
  EXPECT_EQ(params.value("4").toString(), "40");
  // Handed to the mail program: xdg-email with the file attached where the desktop has
  // it, else a mail link that names the file.
  if (!Outside().Detached.isEmpty()) {
    ASSERT_EQ(Outside().Detached.size(), 1);
    const QStringList args = Outside().Detached[0].Arguments;
    EXPECT_TRUE(Outside().Detached[0].Program.endsWith("xdg-email"));
    EXPECT_TRUE(args.contains("Kelvanto mobile file")) << args.join(' ').toStdString();
    EXPECT_EQ(args.value(args.indexOf("--attach") + 1), mobile) << args.join(' ').toStdString();
  } else {
    ASSERT_EQ(Outside().Opened.size(), 1);
    const QUrl url = Outside().Opened[0];
    EXPECT_EQ(url.scheme(), "mailto");
    EXPECT_TRUE(url.toString(QUrl::FullyDecoded).contains(mobile)) << url.toString().toStdString();
  }

  // The engineer watches the valve: automatic status updates every second.
  OpenTab("Status");
  TypeInto(Qva()->StatusIntervalSpin(), "1");
  Activate(&Form());
  QTest::mouseClick(Qva()->AutoStatusBox(), Qt::LeftButton);
  ASSERT_TRUE(Qva()->StatusTimer().isActive());

  // New software: File > Manually Update Device Software..., the file, "Update device
  // software"; the progress runs through the five blocks of the image.
  Qva()->UpdatePostTransferWaitMs = 1500;  // instead of half a minute; the valve restarts in 0.3 s
  FSim.ClearLog();
  FUpdateFile = FNewImage;
  Form().Action("ActionFileManualUpdate")->trigger();
  EXPECT_EQ(FUpdateDialogs, 1);
  EXPECT_TRUE(FUpdateFileAsked);
  EXPECT_TRUE(FBoxes.isEmpty()) << FBoxes.join('\n').toStdString();
  EXPECT_EQ(FUpdateStatuses, (QStringList{"Done updating the QVA device software. Waiting for QVA to update",
                                          "Done updating the QVA device software. You can now close this dialog"}));
  EXPECT_EQ(FUpdateProgress, "5 / 5");
  EXPECT_TRUE(FUpdateDuration.startsWith("Duration (mm:ss) = 00:")) << FUpdateDuration.toStdString();
  // Nothing but the update reached the valve meanwhile: no status reads between the
  // blocks or while it takes the new software; automatic updates are off while it restarts.
  QStringList statusReads;  // the access level is read to obtain service access
  for (const QString& r : FSim.Requests())
    if (r.contains("fc=3 ") && !r.endsWith("fc=3 start=3058 count=1")) statusReads << r;
  EXPECT_TRUE(statusReads.isEmpty()) << statusReads.join('\n').toStdString();
  EXPECT_FALSE(Qva()->AutoStatusBox()->isChecked());
  EXPECT_FALSE(Qva()->StatusTimer().isActive());
  EXPECT_EQ(Find<QLabel>("LblDeviceSoftwareStatus")->text(),
            "Device software updated. Connect again once the device has restarted");
  Shot(&Form(), QStringLiteral("after_update"));
  QFile taken(FRunningImage);
  ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
  EXPECT_TRUE(taken.readAll() == Image(1000, 11)) << "the valve runs the new image";

  // After the restart the engineer connects again; offering the same software now, the
  // valve says it already runs it.
  OpenTab("Connection");
  Click("BtnConnectTCP");
  ASSERT_TRUE(Form().DeviceConnection()->Connected()) << FBoxes.join('\n').toStdString();
  FUpdateStatuses.clear();
  Form().Action("ActionFileManualUpdate")->trigger();
  EXPECT_EQ(FUpdateDialogs, 2);
  EXPECT_EQ(FBoxes, QStringList{"Existing device software is equal to new device software"});
  EXPECT_EQ(FPasswordPrompts.size(), 2) << "the remembered password let the update in";
  // Out of update mode again: the valve takes settings as before.
  FBoxes.clear();
  Click("BtnReadParameters");
  EXPECT_TRUE(FBoxes.isEmpty()) << FBoxes.join('\n').toStdString();
  EXPECT_EQ(settings->EdName->text(), "Cold room 3");
}

}  // namespace
}  // namespace kv::test
