// SPDX-License-Identifier: GPL-3.0-or-later
// What every journey needs: the main window in a private home against simulated
// controllers, its message boxes answered and recorded, modal dialogs handled while they
// are up, files in a folder of the test.
#pragma once
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

#include "devices/device_properties.h"
#include "shell/ui/form_kelvanto.h"
#include "tests/support/test_support.h"

namespace kv::test {

class TJourney : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the program's settings file (the main settings of this private home).
  static void WriteSettings(const QByteArray& text);

  // Creates and shows the main window; the start-up family chooser answers `initial`.
  // Waits for the first show (which connects when the settings name a device).
  void MakeForm(TDeviceType initial);

  // Simulated controllers. Each waits until the simulator is ready; the settings file
  // and the window are left to the journey (or to the Connect helpers below).
  // `args` go to kelvanto-devsim after the family and the link.
  void StartSerialSim(const QString& family, const QStringList& args = {});  // on FPty.A()
  void StartTcpSim(const QString& family, const QStringList& args = {});
  // Settings for the serial simulator (port, parity none, short timeouts), then the
  // window; true when it came up connected.
  void ConnectSerial(TDeviceType initial);
  // The window on Modbus TCP to the TCP simulator at 127.0.0.1.
  void ConnectTcp(TDeviceType initial);

  // Called with each modal dialog while it is the active one (every 20 ms); a message
  // box is recorded and answered before this is asked. Unset: only message boxes.
  std::function<void(QWidget* dialog)> OnModal;
  // How a message box is answered: Yes where offered, else Ok (or the first button).
  QMessageBox::StandardButton FAnswer = QMessageBox::Yes;

  TFormKelvanto& Form() { return *FForm; }
  TFrameDeviceBase* Frame() const { return FForm->CurrentFrame(); }
  // Runs events until cond holds; false (and a failure message) after ms.
  static bool WaitFor(const std::function<bool()>& cond, int ms = 10000);

  QStringList FBoxes;  // the text of every message box, in order
  std::unique_ptr<TFormKelvanto> FForm;
  TDevSim FSim;
  TPtyPair FPty;
  QTemporaryDir FExeDir;  // the program's folder (no automatic version check)
  TTempDir FFiles;        // the journey's own files

 private:
  void PumpModal();
  QTimer* FModalTimer = nullptr;
};

}  // namespace kv::test
