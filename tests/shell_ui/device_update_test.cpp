// SPDX-License-Identifier: GPL-3.0-or-later
// New device software from the update server, end to end in the main window: the
// connection page asks the server of the settings, offers only a verified package, and
// the family's dialog puts it on the simulated controller, which then runs it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

#include "model/process_state.h"
#include "modbus/modbus_connection_handler.h"
#include "screens/frame_device_connection.h"
#include "screens/qva/device_software_update_dlg.h"
#include "screens/qva/frame_qva_main.h"
#include "screens/rdc210/io/wpx_update_dlg.h"
#include "shell/main_settings.h"
#include "shell/ui/form_kelvanto.h"
#include "tests/support/test_support.h"
#include "tests/update/http_test_server.h"
#include "update/product_version.h"
#include "update/version_handler.h"
#include "widgets/grid.h"
#include "widgets/grid_model.h"
#include "widgets/visual_style.h"

using namespace kv;

namespace {

constexpr quint32 kServicePassword = 20240312;
const QString kAvailable = QStringLiteral("New device software is available");
const QString kUpdated = QStringLiteral("Device software updated. Connect again once the device has restarted");

QByteArray ReadAll(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Click(QAbstractButton* b) { QMetaObject::invokeMethod(b, &QAbstractButton::click, Qt::QueuedConnection); }

// Pictures of a window in both styles for a person to look at, when KV_SCREENSHOT_DIR
// names a folder.
void Shot(QWidget* window, const QString& name) {
  const QString dir = qEnvironmentVariable("KV_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  for (const char* style : {kStyleLight, kStyleDark}) {
    ApplyVisualStyle(QString::fromLatin1(style));
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window->grab().save(QStringLiteral("%1/%2-%3.png").arg(dir, name, style == kStyleDark ? "dark" : "light"));
  }
  ApplyVisualStyle(QString::fromLatin1(kStyleLight));
}

class DeviceUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::Outside().Clear();
    QFile::remove(MainSettingsFileName());
    FVersion = CurrentDeviceVersion();
    // Dialogs run modal: a timer answers them from inside their event loops.
    QObject::connect(&FModalTimer, &QTimer::timeout, [this] { PumpModal(); });
    FModalTimer.start(20);
  }
  void TearDown() override {
    FModalTimer.stop();
    FForm.reset();
    FSim.Stop();
    FPty.Stop();
    QFile::remove(MainSettingsFileName());
    test::Outside().Clear();
    SetUpdateServerBaseAddress({});
    SetCurrentDeviceVersion(FVersion);
  }

  void WriteSettings(const QByteArray& text) {
    QFileInfo fi(MainSettingsFileName());
    QDir().mkpath(fi.absolutePath());
    QFile f(fi.absoluteFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }

  void MakeForm(TDeviceType initial) {
    TFormKelvantoOptions o;
    o.ExePath = FExeDir.path();  // no marker file: updates are checked
    o.VersionCheckDelayMs = 10;
    FForm = std::make_unique<TFormKelvanto>(o);
    FForm->SelectInitialDeviceHook = [initial] { return initial; };
    FForm->MessageBoxHook = [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons buttons) {
      FBoxes << text;
      return buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok;
    };
    FForm->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return FForm->InitialShowDone(); }, 15000));
  }

  // Message boxes of the dialogs are read and answered Yes (or OK); others go to OnModal.
  void PumpModal() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) return;
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      if (!box->isVisible() || box->property("kvAnswered").toBool()) return;
      box->setProperty("kvAnswered", true);
      FBoxes << box->text();
      QAbstractButton* b = box->button(QMessageBox::Yes);
      if (!b) b = box->button(QMessageBox::Ok);
      if (b) Click(b);
      return;
    }
    if (OnModal) OnModal(w);
  }

  TFrameDeviceConnection* Page() const { return FForm->DeviceConnection(); }
  QString Status() const { return Page()->findChild<QLabel*>("LblDeviceSoftwareStatus")->text(); }
  // QTest's QTRY macros would end a GoogleTest body silently on a time-out.
  bool StatusBecomes(const QString& text) const {
    return QTest::qWaitFor([&] { return Status() == text; }, 15000);
  }
  QPushButton* UpdateButton() const { return Page()->findChild<QPushButton*>("BtnUpdateDeviceSW"); }
  bool InfoShows(const QString& text) const {
    TKvGridModel* m = Page()->findChild<TKvGrid*>("GridDeviceInfo")->Model();
    for (int r = 0; r < m->RowCount(); ++r)
      if (m->Cell(r, 1) == text) return true;
    return false;
  }
  // The requests of the simulator's log that change something.
  QStringList Writes() const {
    QStringList out;
    for (const QString& r : FSim.Requests())
      if (!r.contains(QLatin1String("fc=3 "))) out << r;
    return out;
  }

  test::THttpTestServer FServer;
  test::TDevSim FSim;
  test::TPtyPair FPty;
  QTemporaryDir FExeDir;
  std::unique_ptr<TFormKelvanto> FForm;
  QStringList FBoxes;
  std::function<void(QWidget*)> OnModal;
  QTimer FModalTimer;
  TDeviceVersion FVersion;
};

// The RDC210 on its serial line: a version file whose checksum does not fit its package
// offers nothing; the right one offers the package, which the flashing program (a
// stand-in that hands the version to the simulator) puts on the controller. A flashing
// program that fails is reported as failing.
TEST_F(DeviceUpdateTest, RDC210TakesVerifiedSoftwareThroughTheFlashingProgram) {
  test::TTempDir flasher;
  const QString standIn = flasher.File("Tessaflash");
  ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KV_SOURCE_DIR", ".") + "/tests/screens_rdc210/wpx_flash_standin.sh",
                          standIn));
  QFile(standIn).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  const QString flashFile = flasher.File("flashed.txt");
  flasher.Write("flash-target", flashFile.toUtf8());
  // The program starts its flashing program beside itself; here that is the stand-in.
  test::Outside().OnRun = [&](const TOutsideRun& run) -> std::optional<TOutsideRunResult> {
    if (QFileInfo(run.Program).fileName() != QLatin1String("Tessaflash")) return std::nullopt;
    TOutsideRun r = run;
    r.Program = standIn;
    return TOutsidePrograms().Run(r);
  };
  QString err;
  ASSERT_TRUE(FPty.Start(&err)) << err.toStdString();
  ASSERT_TRUE(FSim.Start({"--family", "rdc210", "--version", "2.05", "--freeze", "--serial", FPty.A(), "--parity", "N",
                          "--flash-file", flashFile, "--log", FSim.LogFile()},
                         1, &err))
      << err.toStdString();
  const QByteArray package = "version=2.10\nsoftware of the controller\n";
  FServer.PublishVersion("/Kelvanto/RDC210.txt", "2.10", "/Kelvanto/RDC210.pk.exe", package, false);
  WriteSettings("[General]\nCOM=" + FPty.B().toUtf8() + "\nUpdateServer=" + FServer.Base().toUtf8() +
                "\n[MBConnection]\nParityScheme=0\nSendTimeout=300\nReceiveTimeout=300\n");
  MakeForm(dtRDC210);
  ASSERT_TRUE(Page()->Connected()) << FBoxes.join('\n').toStdString();
  EXPECT_TRUE(InfoShows("2.05"));
  ASSERT_TRUE(StatusBecomes(QString("Version check failed. Please check internet connection"))) << Status().toStdString();
  EXPECT_TRUE(FServer.Requests().contains("/Kelvanto/RDC210.pk.exe"));
  EXPECT_FALSE(UpdateButton()->isEnabled());
  const QString downloaded = TProductVersionHandler::Instance().GetDownloadDir() + "RDC 210.pk";
  EXPECT_FALSE(QFile::exists(downloaded));

  // The server's checksum fits now: the next connection offers the package.
  FServer.PublishVersion("/Kelvanto/RDC210.txt", "2.10", "/Kelvanto/RDC210.pk.exe", package);
  Page()->CheckConnection();
  ASSERT_TRUE(StatusBecomes(kAvailable)) << Status().toStdString();
  ASSERT_TRUE(UpdateButton()->isEnabled());
  EXPECT_EQ(ReadAll(downloaded), package);
  Shot(FForm.get(), QStringLiteral("rdc210-new-software"));

  QStringList statuses;
  QString output;
  OnModal = [&](QWidget* w) {
    auto* dlg = qobject_cast<TUpdateDeviceSoftwareDlg*>(w);
    if (!dlg || dlg->property("kvClosed").toBool()) return;
    if (!dlg->property("kvStarted").toBool()) {
      dlg->setProperty("kvStarted", true);
      EXPECT_TRUE(dlg->FilePanel()->isHidden());
      Click(dlg->UpdateButton());
    } else if (!dlg->StatusLabel()->text().isEmpty() && dlg->CloseButton()->isEnabled()) {
      dlg->setProperty("kvClosed", true);
      statuses << dlg->StatusLabel()->text();
      output = dlg->Output()->toPlainText();
      // (Not after the failure: the page checks for software again meanwhile, and a
      // change of style holds the thread that answers for the update server.)
      if (dlg->IsUpdated()) Shot(dlg, QStringLiteral("wpx-update-done"));
      Click(dlg->CloseButton());
    }
  };

  // The main window's answer counts: refused, the dialog starts nothing.
  const auto mainAnswer = Page()->OnBeforeDeviceSoftwareUpdate;
  EXPECT_TRUE(mainAnswer(Page()));
  Page()->OnBeforeDeviceSoftwareUpdate = [](QObject*) { return false; };
  auto answer = OnModal;
  OnModal = [&](QWidget* w) {
    if (auto* dlg = qobject_cast<TUpdateDeviceSoftwareDlg*>(w); dlg && !dlg->property("kvStarted").toBool()) {
      dlg->setProperty("kvStarted", true);
      Click(dlg->UpdateButton());
      Click(dlg->CloseButton());
    }
  };
  FBoxes.clear();
  QTest::mouseClick(UpdateButton(), Qt::LeftButton);
  EXPECT_TRUE(FBoxes.isEmpty()) << FBoxes.join('\n').toStdString();
  EXPECT_TRUE(test::Outside().Runs.isEmpty());
  EXPECT_TRUE(Page()->Connected());
  Page()->OnBeforeDeviceSoftwareUpdate = mainAnswer;
  OnModal = answer;

  // A flashing program that ends with exit code 1 failed: said so, and the link is back.
  flasher.Write("fail", "");
  QTest::mouseClick(UpdateButton(), Qt::LeftButton);
  ASSERT_EQ(FBoxes.size(), 2) << FBoxes.join('\n').toStdString();
  EXPECT_TRUE(FBoxes[0].startsWith("This will upen a new window.")) << FBoxes[0].toStdString();
  EXPECT_EQ(FBoxes[1], "The device software update program reported an error (exit code 1)");
  EXPECT_EQ(statuses, QStringList{"Error updating device software. You can now close this dialog"});
  EXPECT_TRUE(output.contains("No answer from the boot loader")) << output.toStdString();
  ASSERT_EQ(test::Outside().Runs.size(), 1);
  // The package by its full path in the download folder; no parity word on a line without parity.
  EXPECT_EQ(test::Outside().Runs[0].Arguments, (QStringList{"-" + FPty.B(), "-nodeid", "1", downloaded}));
  EXPECT_NE(Status(), kUpdated);
  EXPECT_TRUE(Page()->Connected());
  EXPECT_TRUE(InfoShows("2.05"));

  // It works the second time; once connected again the controller runs 2.10.
  QFile::remove(flasher.File("fail"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return UpdateButton()->isEnabled(); }, 15000)) << Status().toStdString();
  FBoxes.clear();
  statuses.clear();
  QTest::mouseClick(UpdateButton(), Qt::LeftButton);
  EXPECT_EQ(statuses, QStringList{"Done updating the device software. You can now close this dialog"});
  EXPECT_TRUE(output.contains("Programming done")) << output.toStdString();
  EXPECT_EQ(FBoxes.size(), 1) << FBoxes.join('\n').toStdString();  // the question only
  EXPECT_EQ(Status(), kUpdated);
  EXPECT_FALSE(UpdateButton()->isEnabled());
  EXPECT_FALSE(Page()->Connected());
  Shot(FForm.get(), QStringLiteral("rdc210-updated"));
  ASSERT_TRUE(FSim.Process().WaitForLines("flashed", 1, 5000, nullptr));
  QTest::mouseClick(Page()->findChild<QPushButton*>("BtnConnect"), Qt::LeftButton);
  ASSERT_TRUE(Page()->Connected()) << FBoxes.join('\n').toStdString();
  EXPECT_TRUE(InfoShows("2.10"));
  ASSERT_TRUE(StatusBecomes(QString("Device software is up to date"))) << Status().toStdString();
}

// The QVA over Ethernet, found while the RDC210 screens are shown: its software is
// checked; "Updates..." reaches the connection page at once; a package changed after its
// download is refused before anything goes to the valve; the verified one goes over
// Modbus through the dialog, which cannot be closed while it runs, and the valve restarts
// with it.
TEST_F(DeviceUpdateTest, QVATakesVerifiedSoftwareOverModbus) {
  qputenv("KELVANTO_DEVSIM_SERVICE_PASSWORD", QByteArray::number(kServicePassword));
  QString err;
  const bool started = FSim.Start({"--family", "qva", "--tcp", "127.0.0.1:0", "--version", "14.00", "--reboot-ms", "300",
                                   "--log", FSim.LogFile()},
                                  1, &err);
  qunsetenv("KELVANTO_DEVSIM_SERVICE_PASSWORD");
  ASSERT_TRUE(started) << err.toStdString();
  const QByteArray package = "version=15.21\n" + QByteArray(300, 'Q');  // 157 words: two blocks
  FServer.PublishVersion("/Kelvanto/QVA.txt", "15.21", "/Kelvanto/QVA.bin.exe", package);
  WriteSettings("[General]\nUpdateServer=" + FServer.Base().toUtf8() + "\n");
  // The window shows the RDC210 screens; connecting finds a QVA, whose screens replace them.
  MakeForm(dtRDC210);
  TModbusConnectionHandler& h = FForm->ConnectionHandler();
  h.SetTCPIPPort(FSim.TcpPort());
  h.SetConnectionTimeout(1000);
  h.SetReadTimeout(1000);
  h.SetTimeout(1000);
  Page()->findChild<QRadioButton*>("RBModbusTCP")->click();
  Page()->SetDeviceAddress(0x7F000001u);
  Page()->CheckConnection();
  ASSERT_TRUE(Page()->Connected()) << FBoxes.join('\n').toStdString();
  ASSERT_EQ(FForm->DeviceType(), dtQVA);
  EXPECT_TRUE(InfoShows("14.00"));
  // The QVA's software is checked with the QVA's files.
  ASSERT_TRUE(StatusBecomes(kAvailable)) << Status().toStdString();
  EXPECT_TRUE(FServer.Requests().contains("/Kelvanto/QVA.txt"));

  // Help > "Updates...": the check box off, then on again, reaches the connection page at
  // once (on: the device is checked again).
  bool automatic = false;
  OnModal = [&](QWidget* w) {
    if (w->objectName() != QLatin1String("AutomaticUpdatesDlg") || w->property("kvAnswered").toBool()) return;
    w->setProperty("kvAnswered", true);
    w->findChild<QCheckBox*>("CBAutomaticUpdates")->setChecked(automatic);
    Click(w->findChild<QPushButton*>("BtnOK"));
  };
  auto* group = Page()->findChild<QGroupBox*>("GBDeviceSoftware");
  FForm->Action("ActionUpdates")->trigger();
  EXPECT_FALSE(FForm->AutomaticUpdates());
  EXPECT_FALSE(group->isVisibleTo(FForm.get()));
  automatic = true;
  const qsizetype asked = FServer.Requests().size();
  FForm->Action("ActionUpdates")->trigger();
  EXPECT_TRUE(FForm->AutomaticUpdates());
  EXPECT_TRUE(group->isVisibleTo(FForm.get()));
  EXPECT_EQ(Status(), "Checking for new version...");
  ASSERT_TRUE(StatusBecomes(kAvailable)) << Status().toStdString();
  EXPECT_GT(FServer.Requests().size(), asked);

  // Changed since its download: refused, and not a word to the valve.
  const QString downloaded = TProductVersionHandler::Instance().GetDownloadDir() + "QVA.pk";
  {
    QFile f(downloaded);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("xx");
  }
  FSim.ClearLog();
  FBoxes.clear();
  QTest::mouseClick(UpdateButton(), Qt::LeftButton);
  ASSERT_EQ(FBoxes.size(), 1);
  EXPECT_TRUE(FBoxes[0].contains("no longer matches its checksum")) << FBoxes[0].toStdString();
  EXPECT_TRUE(Writes().isEmpty()) << Writes().join('\n').toStdString();
  EXPECT_FALSE(UpdateButton()->isEnabled());

  // Connected again, it is downloaded again and goes to the valve.
  Page()->CheckConnection();
  ASSERT_TRUE(StatusBecomes(kAvailable)) << Status().toStdString();
  dynamic_cast<TFrameQVAMain*>(FForm->CurrentFrame())->UpdatePostTransferWaitMs = 800;
  QStringList statuses;
  bool closeRefused = false;
  OnModal = [&](QWidget* w) {
    if (w->objectName() == QLatin1String("ServicePasswordDlg") && !w->property("kvAnswered").toBool()) {
      w->setProperty("kvAnswered", true);
      w->findChild<QLineEdit*>("EdPassword")->setText(QString::number(kServicePassword));
      Click(w->findChild<QPushButton*>("BtnOK"));
      return;
    }
    auto* dlg = qobject_cast<TDeviceSoftwareUpdateDlg*>(w);
    if (!dlg || dlg->property("kvClosed").toBool()) return;
    auto* update = dlg->findChild<QPushButton*>("BtnUpdate");
    auto* close = dlg->findChild<QPushButton*>("BtnClose");
    if (!dlg->property("kvStarted").toBool()) {
      dlg->setProperty("kvStarted", true);
      EXPECT_FALSE(dlg->findChild<QLineEdit*>("EdFile")->isVisibleTo(dlg));
      Click(update);
    } else if (!close->isEnabled() && !closeRefused) {
      // The window's close button and Escape while blocks go out.
      dlg->close();
      QTest::keyClick(dlg, Qt::Key_Escape);
      closeRefused = dlg->isVisible();
    } else if (close->isEnabled()) {
      dlg->setProperty("kvClosed", true);
      statuses << dlg->findChild<QLabel*>("LblStatus")->text();
      EXPECT_FALSE(update->isEnabled()) << "updated: nothing left to do but close";
      Shot(dlg, QStringLiteral("qva-update-done"));
      Click(close);
    }
  };
  FBoxes.clear();
  QTest::mouseClick(UpdateButton(), Qt::LeftButton);
  EXPECT_TRUE(closeRefused);
  EXPECT_EQ(statuses, QStringList{"Done updating the QVA device software. You can now close this dialog"});
  EXPECT_TRUE(FBoxes.isEmpty()) << FBoxes.join('\n').toStdString();
  EXPECT_EQ(Status(), kUpdated);
  EXPECT_FALSE(UpdateButton()->isEnabled());
  Shot(FForm.get(), QStringLiteral("qva-updated"));

  QTest::mouseClick(Page()->findChild<QPushButton*>("BtnConnectTCP"), Qt::LeftButton);
  ASSERT_TRUE(Page()->Connected()) << FBoxes.join('\n').toStdString();
  EXPECT_TRUE(InfoShows("15.21"));
  ASSERT_TRUE(StatusBecomes(QString("Device software is up to date"))) << Status().toStdString();
}

}  // namespace
