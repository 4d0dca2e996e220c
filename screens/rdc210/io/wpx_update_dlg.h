// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDialog>

#include "update/device_software_update.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace kv {

// "Update WPX device software": notes, the package choice, and the flashing program's
// output shown live while it runs. The update itself is TWPXSoftwareUpdate; fill its
// port, parity, address and events through Update() before showing the dialog.
class TUpdateDeviceSoftwareDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TUpdateDeviceSoftwareDlg(QWidget* parent = nullptr);
  ~TUpdateDeviceSoftwareDlg() override;

  // A given package hides the file choice; a name without folder is looked up in the
  // program's folder.
  void SetUpdateFile(const QString& fileName);
  TWPXSoftwareUpdate& Update() { return FUpdate; }
  bool IsUpdated() const { return FUpdate.IsUpdated(); }

  // The questions and errors, replaceable by tests. Unset: message boxes.
  std::function<bool(const QString& question)> OnConfirm;
  std::function<void(const QString& text)> OnError;

  // What "Update WPX device software" does.
  void RunUpdate();

  QPlainTextEdit* Output() const { return FOutput; }
  QLabel* StatusLabel() const { return FStatus; }
  QPushButton* UpdateButton() const { return FBtnUpdate; }
  QPushButton* CloseButton() const { return FBtnClose; }
  QWidget* FilePanel() const { return FFilePanel; }

 protected:
  void reject() override;

 private:
  void Browse();
  void SetBusy(bool busy);

  TWPXSoftwareUpdate FUpdate;
  QWidget* FFilePanel = nullptr;
  QLineEdit* FEdtFile = nullptr;
  QPushButton* FBtnBrowse = nullptr;
  QPushButton* FBtnUpdate = nullptr;
  QPushButton* FBtnClose = nullptr;
  QPlainTextEdit* FOutput = nullptr;
  QProgressBar* FActivity = nullptr;
  QLabel* FStatus = nullptr;
  bool FBusy = false;
};

// Lets the connection page run this dialog for an RDC210/RDC260 (once is enough).
void RegisterWPXUpdateDialog();

}  // namespace kv
