// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;

namespace kv {

// Asks for the controller's commissioning (level 3) password before configuration is
// written. The caller gives the password read from the controller and the wrong attempts
// made so far, and takes the count back afterwards.
class TLevel3PasswordDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TLevel3PasswordDlg(QWidget* parent = nullptr);

  // The caption line names the device; the address text is kept for the caller only.
  void SetDeviceID(const QString& deviceName, const QString& deviceAddress);
  // The three digits as they stand in the field.
  QString GetPassword() const;

  int ValidPassword = 0;
  int InvalidAttempts = 0;
  bool OKPressed = false;
  // How the dialog's messages are shown; a message box when not set.
  std::function<void(const QString& text, bool error)> OnMessage;

  QLineEdit* PasswordEdit() const { return FEdit; }

  void accept() override;

 private:
  void Message(const QString& text, bool error);

  QLabel* FCaption;
  QLineEdit* FEdit;
  QString FDeviceName;
  QString FDeviceAddress;
};

}  // namespace kv
