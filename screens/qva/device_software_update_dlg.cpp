// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/qva/device_software_update_dlg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/translate_qt.h"
#include "update/device_software_update.h"
#include "update/qva_software_transfer.h"

namespace kv {

// Builds the layout top to bottom: the note, three fixed labels, the file row, progress, the
// duration and status labels, then the buttons. FLink is only handed on to each transfer this
// dialog creates.
TDeviceSoftwareUpdateDlg::TDeviceSoftwareUpdateDlg(TModbusConnectionHandler* link, const QString& fileName,
                                                   QWidget* parent)
    : QDialog(parent), FLink(link) {
  setObjectName(QStringLiteral("DeviceSoftwareUpdateDlg"));
  setWindowTitle(TrQ("Device software update"));
  auto* lay = new QVBoxLayout(this);
  auto* note = new QPlainTextEdit(this);
  note->setObjectName(QStringLiteral("MemoNote"));
  note->setReadOnly(true);
  // The note is one read-only text made of separately translated lines joined with newlines.
  note->setPlainText(QStringList{TrQ("NOTE:"), TrQ("Updating the QVA device software will:"),
                                 TrQ("    - Set the \"QVA operation\" to \"Manual\""),
                                 TrQ("    - Set the opening degree to 0 %"),
                                 TrQ("Only perform this update on site. Do not update device software remotely!"),
                                 TrQ("If you are not running latest version of Kelvanto, it is strongly recommended to "
                                     "update before updating the device software."),
                                 TrQ("It is recommended to do a factory reset of the QVA after the device software "
                                     "update. Use Kelvanto to store your settings before performing the update.")}
                         .join('\n'));
  note->setMinimumSize(560, 150);
  note->setAccessibleName(TrQ("NOTE:"));
  lay->addWidget(note);
  lay->addWidget(new QLabel(
      TrQ("Updating the QVA device software will disconnect all existing modbus connections to the QVA."), this));
  lay->addWidget(new QLabel(TrQ("Allow the QVA a couple of minutes to reboot before you try connecting to it again."),
                            this));
  lay->addWidget(new QLabel(TrQ("Latest device software version supported by current version of Kelvanto:") +
                                QStringLiteral(" 15.21"),
                            this));

  // The file row is a widget of its own, so the whole row can be hidden at once when the caller
  // gives the package.
  FFileRow = new QWidget(this);
  auto* fileRow = new QHBoxLayout(FFileRow);
  fileRow->setContentsMargins(0, 0, 0, 0);
  auto* lblFile = new QLabel(TrQ("&New device software file:"), FFileRow);
  FEdFile = new QLineEdit(FFileRow);
  FEdFile->setObjectName(QStringLiteral("EdFile"));
  lblFile->setBuddy(FEdFile);
  FBtnBrowse = new QPushButton(TrQ("&Browse"), FFileRow);
  FBtnBrowse->setObjectName(QStringLiteral("BtnBrowse"));
  fileRow->addWidget(lblFile);
  fileRow->addWidget(FEdFile, 1);
  fileRow->addWidget(FBtnBrowse);
  lay->addWidget(FFileRow);
  // Browse starts from the text in the edit box. A cancelled file dialog returns an empty name,
  // which leaves the text unchanged.
  connect(FBtnBrowse, &QPushButton::clicked, this, [this] {
    const QString f = QFileDialog::getOpenFileName(this, TrQ("New device software file:"), FEdFile->text(),
                                                   TrQ("Firmware files (*.bin)") + QStringLiteral(";;") +
                                                       TrQ("All files (*.*)"));
    if (!f.isEmpty()) FEdFile->setText(f);
  });

  FProgress = new QProgressBar(this);
  FProgress->setObjectName(QStringLiteral("PBUpdate"));
  FProgress->setValue(0);
  // "%v / %m" shows done and total blocks, e.g. "12 / 340", once OnProgress makes the text
  // visible.
  FProgress->setFormat(QStringLiteral("%v / %m"));
  // Blocks are counted once the transfer knows them.
  FProgress->setTextVisible(false);
  lay->addWidget(FProgress);
  FLblDuration = new QLabel(this);
  FLblDuration->setObjectName(QStringLiteral("LblDuration"));
  FLblStatus = new QLabel(this);
  FLblStatus->setObjectName(QStringLiteral("LblStatus"));
  lay->addWidget(FLblDuration);
  lay->addWidget(FLblStatus);

  auto* buttons = new QHBoxLayout;
  FBtnUpdate = new QPushButton(TrQ("&Update device software"), this);
  FBtnUpdate->setObjectName(QStringLiteral("BtnUpdate"));
  FBtnUpdate->setDefault(true);
  // This button runs ResetUpdateMode on the same link and needs no file, so it still works after a
  // failed transfer.
  FBtnReset = new QPushButton(TrQ("If device software update fails, then press here to exit update mode on QVA"), this);
  FBtnReset->setObjectName(QStringLiteral("BtnResetUpdateMode"));
  FBtnClose = new QPushButton(TrQ("&Close"), this);
  FBtnClose->setObjectName(QStringLiteral("BtnClose"));
  buttons->addWidget(FBtnUpdate);
  buttons->addWidget(FBtnReset);
  buttons->addStretch();
  buttons->addWidget(FBtnClose);
  lay->addLayout(buttons);
  connect(FBtnUpdate, &QPushButton::clicked, this, [this] { UpdateDeviceSoftware(); });
  connect(FBtnReset, &QPushButton::clicked, this, [this] { ResetUpdateMode(); });
  // Close goes through accept, not reject, so it is never refused. While busy it is disabled by
  // SetBusy instead.
  connect(FBtnClose, &QPushButton::clicked, this, &QDialog::accept);

  // A package given by the caller: no choice to make. A bare name is looked for in the
  // download folder, then in the program's folder.
  FGivenFile = fileName.trimmed();
  if (!FGivenFile.isEmpty()) {
    // A given name that exists as a path is used as it is. Otherwise only its file-name part is
    // resolved, so any folder in it is dropped.
    if (!QFileInfo::exists(FGivenFile))
      FGivenFile = ResolveDevicePackage(QFileInfo(FGivenFile).fileName(), QCoreApplication::applicationDirPath());
    // If resolving finds nothing, FGivenFile is empty. FileName then falls back to the hidden,
    // empty edit box, and Update reports the file as not found.
    FFileRow->hide();
  }
}

// Trimmed, so a pasted path with spaces around it still names a file.
QString TDeviceSoftwareUpdateDlg::FileName() const { return FGivenFile.isEmpty() ? FEdFile->text().trimmed() : FGivenFile; }

// When set, OnMessage takes every error and information from both the dialog and the transfer. The
// fallback box is modal and blocks until Ok is pressed.
void TDeviceSoftwareUpdateDlg::Message(const QString& text, QMessageBox::Icon type) {
  if (OnMessage) OnMessage(text, type);
  else QMessageBox(type, windowTitle(), text, QMessageBox::Ok, this).exec();
}

// FBusy also guards UpdateDeviceSoftware and reject. The file edit box itself stays enabled.
void TDeviceSoftwareUpdateDlg::SetBusy(bool busy) {
  FBusy = busy;
  for (QWidget* w : {static_cast<QWidget*>(FBtnBrowse), static_cast<QWidget*>(FBtnUpdate),
                     static_cast<QWidget*>(FBtnClose), static_cast<QWidget*>(FBtnReset)})
    w->setEnabled(!busy);
}

void TDeviceSoftwareUpdateDlg::reject() {
  // Not while blocks go to the QVA: the transfer would go on without a window to report to.
  if (FBusy) return;
  QDialog::reject();
}

// The order is: refuse while busy, ask OnBeforeDeviceSoftwareUpdate, check the file, then lock the
// dialog and run the transfer. The transfer is local, so it has finished before the dialog is
// unlocked.
void TDeviceSoftwareUpdateDlg::UpdateDeviceSoftware() {
  if (FBusy) return;
  if (OnBeforeDeviceSoftwareUpdate && !OnBeforeDeviceSoftwareUpdate()) return;
  const QString file = FileName();
  // A folder and a missing path both fail isFile. Focus goes to the edit box only when the user
  // could have typed there.
  if (file.isEmpty() || !QFileInfo(file).isFile()) {
    Message(TrQ("Could not find selected device software file"), QMessageBox::Critical);
    if (FFileRow->isVisible()) FEdFile->setFocus();
    return;
  }
  SetBusy(true);
  TQVASoftwareTransfer transfer(FLink);
  transfer.PostTransferWaitMs = PostTransferWaitMs;
  // Without the owner's prepare hook, the transfer goes on as if preparing had succeeded.
  transfer.OnPrepareDeviceSoftwareUpdate = [this] {
    return OnPrepareDeviceSoftwareUpdate ? OnPrepareDeviceSoftwareUpdate() : true;
  };
  transfer.OnResetDeviceSoftwareMode = [this] {
    if (OnResetDeviceSoftwareMode) OnResetDeviceSoftwareMode();
  };
  transfer.OnProgress = [this](int done, int total) {
    FProgress->setTextVisible(true);
    // max(1, total) keeps the maximum from being 0, which would turn the bar into a busy
    // indicator. A total of 0 gives a 0 / 1 bar.
    FProgress->setMaximum(std::max(1, total));
    FProgress->setValue(done);
  };
  transfer.OnStatus = [this](const QString& text) {
    // Texts are routed by their translated prefix: lines starting with the duration text go to
    // their own label, and all others replace the status line.
    if (text.startsWith(TrQ("Duration (mm:ss) ="))) FLblDuration->setText(text);
    else FLblStatus->setText(text);
  };
  transfer.OnError = [this](const QString& text) { Message(text, QMessageBox::Critical); };
  transfer.OnInformation = [this](const QString& text) { Message(text, QMessageBox::Information); };
  transfer.Execute(file);
  // IsUpdated stays false after a failed transfer, so Update can be pressed again once the dialog
  // is unlocked.
  FIsUpdated = transfer.IsUpdated();
  SetBusy(false);
  // The QVA restarts with its new software: nothing left to do here but close.
  if (FIsUpdated) {
    FBtnUpdate->setEnabled(false);
    FBtnClose->setFocus();
  }
}

// This runs without the FBusy check, but SetBusy(true) disables every button for as long as the
// reset takes. A fresh transfer object is used on the same link.
void TDeviceSoftwareUpdateDlg::ResetUpdateMode() {
  SetBusy(true);
  TQVASoftwareTransfer transfer(FLink);
  transfer.ResetUpdateMode();
  SetBusy(false);
}

}  // namespace kv
