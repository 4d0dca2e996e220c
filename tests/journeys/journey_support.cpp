// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/journeys/journey_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QTest>

#include <signal.h>

#include "model/process_state.h"
#include "modbus/modbus_connection_handler.h"
#include "screens/frame_device_connection.h"
#include "shell/main_settings.h"

namespace kv::test {

// Each journey starts with no recorded outside programs, no settings file left by an earlier one,
// and an empty marker file in the program's folder.
void TJourney::SetUp() {
  Outside().Clear();
  // The program's folder says not to look for a newer version of the program.
  QFile marker(FExeDir.filePath("NoAutomaticUpdates.txt"));
  // Opening for writing creates the file; it is left empty, since only its presence in the folder
  // counts.
  ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
  QFile::remove(MainSettingsFileName());
}

// The modal timer goes first so that PumpModal cannot fire while the window is being destroyed;
// the window closes before the simulator and the pseudo-terminal it talks through are stopped.
void TJourney::TearDown() {
  delete FModalTimer;
  FModalTimer = nullptr;
  // A simulator a journey paused must run again to be stopped cleanly.
  if (FSim.Process().Pid() > 0) ::kill(pid_t(FSim.Process().Pid()), SIGCONT);
  FForm.reset();
  FSim.Stop();
  FPty.Stop();
  QFile::remove(MainSettingsFileName());
  Outside().Clear();
}

// The settings folder is created first; WriteOnly truncates an existing file, and the text is
// flushed when the QFile is destroyed at the end of the call.
void TJourney::WriteSettings(const QByteArray& text) {
  QFileInfo fi(MainSettingsFileName());
  QDir().mkpath(fi.absolutePath());
  QFile f(fi.absoluteFilePath());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
}

// The timer calls this every 20 ms, and a box stays up until the queued click runs, so the
// property marks a box as answered and keeps it from being recorded or clicked twice.
void TJourney::PumpModal() {
  QWidget* w = QApplication::activeModalWidget();
  if (!w) return;
  if (auto* box = qobject_cast<QMessageBox*>(w)) {
    if (!box->isVisible() || box->property("kvJourneyAnswered").toBool()) return;
    box->setProperty("kvJourneyAnswered", true);
    FBoxes << box->text();
    QAbstractButton* button = box->button(FAnswer);
    if (!button) button = box->button(QMessageBox::Ok);
    if (!button && !box->buttons().isEmpty()) button = box->buttons().front();
    // Queued, so the click runs from the box's own event loop after this timer callback returns.
    if (button) QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
    return;
  }
  if (OnModal) OnModal(w);
}

void TJourney::MakeForm(TDeviceType initial) {
  TFormKelvantoOptions o;
  o.ExePath = FExeDir.path();
  o.VersionCheckDelayMs = 10;
  FForm = std::make_unique<TFormKelvanto>(o);
  FForm->SelectInitialDeviceHook = [initial] { return initial; };
  FForm->MessageBoxHook = [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons buttons) {
    FBoxes << text;
    if (buttons & FAnswer) return FAnswer;
    if (buttons & QMessageBox::Ok) return QMessageBox::Ok;
    // The lowest set bit of the mask: for Save (0x800) plus Discard (0x800000) it gives 0x800,
    // Save.
    return QMessageBox::StandardButton(int(buttons) & -int(buttons));  // the lowest offered
  };
  // One timer for the whole journey, kept when MakeForm is called again.
  if (!FModalTimer) {
    FModalTimer = new QTimer;
    QObject::connect(FModalTimer, &QTimer::timeout, [this] { PumpModal(); });
    FModalTimer->start(20);
  }
  FForm->show();
  QTRY_VERIFY_WITH_TIMEOUT(FForm->InitialShowDone(), 15000);
}

void TJourney::StartSerialSim(const QString& family, const QStringList& args) {
  QString err;
  // The pair is opened once; a later serial simulator reuses it. The simulator takes end A, and
  // the window reaches it through end B (see ConnectSerial).
  if (FPty.A().isEmpty()) ASSERT_TRUE(FPty.Start(&err)) << err.toStdString();
  ASSERT_TRUE(FSim.Start(QStringList{"--family", family, "--serial", FPty.A(), "--parity", "N", "--log",
                                     FSim.LogFile()} +
                             args,
                         1, &err))
      << err.toStdString();
}

void TJourney::StartTcpSim(const QString& family, const QStringList& args) {
  QString err;
  // Port 0 lets the system pick a free port, which ConnectTcp reads back from FSim.
  ASSERT_TRUE(
      FSim.Start(QStringList{"--family", family, "--tcp", "127.0.0.1:0", "--log", FSim.LogFile()} + args, 1, &err))
      << err.toStdString();
}

void TJourney::ConnectSerial(TDeviceType initial) {
  WriteSettings("[General]\nCOM=" + FPty.B().toUtf8() +
                "\nAutomaticUpdates=0\n[MBConnection]\nParityScheme=0\nSendTimeout=300\nReceiveTimeout=300\n");
  MakeForm(initial);
  ASSERT_TRUE(FForm->DeviceConnection()->Connected()) << FBoxes.join('\n').toStdString();
}

void TJourney::ConnectTcp(TDeviceType initial) {
  WriteSettings("[General]\nAutomaticUpdates=0\n");
  MakeForm(initial);
  // Port and timeouts are set after the window exists but before TCP is chosen and the connection
  // is checked.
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

bool TJourney::WaitFor(const std::function<bool()>& cond, int ms) { return PumpUntil(cond, ms); }

}  // namespace kv::test
