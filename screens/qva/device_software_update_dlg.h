// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDialog>
#include <QMessageBox>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace kv {

class TModbusConnectionHandler;

// The QVA's software update: notes, the file, the transfer with its progress in blocks,
// and a way out of update mode when a transfer failed.
class TDeviceSoftwareUpdateDlg : public QDialog {
  Q_OBJECT
 public:
  // fileName: the package to use (a name without folder is looked up in the download
  // folder, then in the program's folder), or empty to let the user choose one.
  TDeviceSoftwareUpdateDlg(TModbusConnectionHandler* link, const QString& fileName, QWidget* parent = nullptr);

  // Asked when "Update device software" is pressed; false: nothing happens.
  std::function<bool()> OnBeforeDeviceSoftwareUpdate;
  std::function<bool()> OnPrepareDeviceSoftwareUpdate;
  std::function<void()> OnResetDeviceSoftwareMode;
  // Errors and information; without it a message box shows them.
  std::function<void(const QString& text, QMessageBox::Icon type)> OnMessage;
  int PostTransferWaitMs = 30000;

  bool IsUpdated() const { return FIsUpdated; }
  QString FileName() const;
  // "Update device software" and the reset button.
  void UpdateDeviceSoftware();
  void ResetUpdateMode();

 protected:
  // Refused while a transfer runs (Escape and the window's close button come here too).
  void reject() override;

 private:
  void Message(const QString& text, QMessageBox::Icon type);
  void SetBusy(bool busy);

  TModbusConnectionHandler* FLink;
  QString FGivenFile;
  bool FIsUpdated = false;
  bool FBusy = false;
  QLineEdit* FEdFile = nullptr;
  QWidget* FFileRow = nullptr;
  QPushButton* FBtnBrowse = nullptr;
  QPushButton* FBtnUpdate = nullptr;
  QPushButton* FBtnReset = nullptr;
  QPushButton* FBtnClose = nullptr;
  QProgressBar* FProgress = nullptr;
  QLabel* FLblStatus = nullptr;
  QLabel* FLblDuration = nullptr;
};

}  // namespace kv
