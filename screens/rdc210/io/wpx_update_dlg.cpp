// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/io/wpx_update_dlg.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "devices/rdc210/rdc210_properties.h"
#include "model/translate_qt.h"
#include "screens/frame_device_connection.h"

namespace kv {

// Hosts one TWPXSoftwareUpdate run. The dialog shows the warnings and the newest supported
// version, lets the user pick a package file unless one was given, and shows the flashing
// program's output and status while it runs. RunUpdate wraps the update's callbacks only for the
// length of Execute: the dialog clears and fills its widgets, goes busy when Modbus is
// disconnected, and sends questions and errors to its own hooks; the caller's callbacks are put
// back afterwards. While busy, every input and the close button are disabled and reject does
// nothing. RegisterWPXUpdateDialog installs a runner that builds the dialog from a request, runs
// it modally and reports whether the device was updated.
TUpdateDeviceSoftwareDlg::TUpdateDeviceSoftwareDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("UpdateDeviceSoftwareDlg"));
  setWindowTitle(TrQ("Update WPX device software"));
  FUpdate.ProgramDir = QCoreApplication::applicationDirPath();
  auto* lay = new QVBoxLayout(this);

  const QStringList notes = {
      TrQ("NOTE:"),
      TrQ("- Updating the WPX device software will turn off the controller for an extended amount of time."),
      TrQ("- Updating the WPX device software will in some cases overwrite all device settings "),
      TrQ("   (use Kelvanto to store your device settings before performing the update)"),
      TrQ("Only perform this update on site. Do not update device software remotely!"),
      TrQ("If you are not running latest version of Kelvanto, it is strongly recommended to update before updating "
          "the device software."),
      TrQ("Updating the WPX device software will also disconnect all existing modbus connections to the device."),
      TrQ("Allow the WPX device a couple of minutes to reboot before you try connecting to it again."),
  };
  auto* lblNotes = new QLabel(notes.join(QLatin1Char('\n')), this);
  lblNotes->setObjectName(QStringLiteral("LblNotes"));
  lblNotes->setWordWrap(true);
  lay->addWidget(lblNotes);
  auto* lblLatest = new QLabel(TrQ("Latest DeviceSoftware version supported by current version of Kelvanto:") +
                                   QLatin1Char(' ') + QString::number(rdc210::kNewestSupportedMajor) +
                                   QLatin1Char('.') + QString::number(rdc210::kNewestSupportedMinor),
                               this);
  lblLatest->setObjectName(QStringLiteral("LblLatestVersion"));
  QFont bold = lblLatest->font();
  bold.setBold(true);
  lblLatest->setFont(bold);
  lay->addWidget(lblLatest);

  FFilePanel = new QWidget(this);
  auto* fl = new QVBoxLayout(FFilePanel);
  fl->setContentsMargins(0, 6, 0, 0);
  auto* lblFile = new QLabel(TrQ("&Select WPX device software update file:"), FFilePanel);
  auto* row = new QHBoxLayout;
  FEdtFile = new QLineEdit(FFilePanel);
  FEdtFile->setObjectName(QStringLiteral("EdtFile"));
  lblFile->setBuddy(FEdtFile);
  FBtnBrowse = new QPushButton(TrQ("&Browse"), FFilePanel);
  FBtnBrowse->setObjectName(QStringLiteral("BtnBrowse"));
  FBtnBrowse->setAutoDefault(false);
  row->addWidget(FEdtFile, 1);
  row->addWidget(FBtnBrowse);
  fl->addWidget(lblFile);
  fl->addLayout(row);
  lay->addWidget(FFilePanel);

  FOutput = new QPlainTextEdit(this);
  FOutput->setObjectName(QStringLiteral("MemoOutput"));
  FOutput->setReadOnly(true);
  FOutput->setAccessibleName(TrQ("Device software update"));
  FOutput->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  FOutput->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The flashing program's own console colours: black on white, whatever the style.
  FOutput->setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; color: black; }"));
  FOutput->setMinimumHeight(140);
  lay->addWidget(FOutput, 1);

  auto* bottom = new QHBoxLayout;
  FActivity = new QProgressBar(this);
  FActivity->setObjectName(QStringLiteral("Activity"));
  // A range of 0 to 0 turns the bar into a busy indicator with no percentage. It is shown only
  // while busy.
  FActivity->setRange(0, 0);
  FActivity->setTextVisible(false);
  FActivity->setMaximumWidth(120);
  FActivity->setVisible(false);
  FStatus = new QLabel(this);
  FStatus->setObjectName(QStringLiteral("LblStatus"));
  FStatus->setWordWrap(true);
  FBtnUpdate = new QPushButton(TrQ("&Update WPX device software"), this);
  FBtnUpdate->setObjectName(QStringLiteral("BtnUpdate"));
  FBtnClose = new QPushButton(TrQ("&Close"), this);
  FBtnClose->setObjectName(QStringLiteral("BtnClose"));
  bottom->addWidget(FActivity);
  bottom->addWidget(FStatus, 1);
  bottom->addWidget(FBtnUpdate);
  bottom->addWidget(FBtnClose);
  lay->addLayout(bottom);
  resize(700, 520);

  connect(FBtnBrowse, &QPushButton::clicked, this, &TUpdateDeviceSoftwareDlg::Browse);
  connect(FBtnUpdate, &QPushButton::clicked, this, &TUpdateDeviceSoftwareDlg::RunUpdate);
  connect(FBtnClose, &QPushButton::clicked, this, &TUpdateDeviceSoftwareDlg::reject);
}

TUpdateDeviceSoftwareDlg::~TUpdateDeviceSoftwareDlg() = default;

void TUpdateDeviceSoftwareDlg::SetUpdateFile(const QString& fileName) {
  FUpdate.PackagePath = fileName;
  FEdtFile->setText(fileName);
  // A file given by the caller hides the file picker; an empty name shows it for the user to fill
  // in.
  FFilePanel->setVisible(fileName.isEmpty());
}

void TUpdateDeviceSoftwareDlg::Browse() {
  const QString f = QFileDialog::getOpenFileName(this, TrQ("Select WPX device software update file:"),
                                                 FEdtFile->text(), TrQ("Device software files (*.pk)"));
  // A cancelled file dialog returns an empty name and leaves the edit unchanged.
  if (!f.isEmpty()) FEdtFile->setText(f);
}

void TUpdateDeviceSoftwareDlg::SetBusy(bool busy) {
  FBusy = busy;
  FEdtFile->setEnabled(!busy);
  FBtnBrowse->setEnabled(!busy);
  FBtnUpdate->setEnabled(!busy);
  FBtnClose->setEnabled(!busy);
  FActivity->setVisible(busy);
}

void TUpdateDeviceSoftwareDlg::RunUpdate() {
  if (FBusy) return;
  // The edit's text is used when the picker is visible or no package was given. A file given by
  // the caller with the picker hidden is kept.
  if (!FFilePanel->isHidden() || FUpdate.PackagePath.isEmpty()) FUpdate.PackagePath = FEdtFile->text().trimmed();
  // The caller's events stay as they were; the dialog adds its own part around them.
  const auto userDisconnect = FUpdate.OnDisconnectModbus;
  const auto userConfirm = FUpdate.OnConfirm;
  const auto userError = FUpdate.OnError;
  const auto userStatus = FUpdate.OnStatus;
  const auto userOutput = FUpdate.OnOutput;
  // The busy state begins when the update disconnects Modbus, not when the button is pressed.
  // Output and status are cleared first, then the caller's own disconnect runs.
  FUpdate.OnDisconnectModbus = [&] {
    FOutput->clear();
    FStatus->clear();
    SetBusy(true);
    if (userDisconnect) userDisconnect();
  };
  // Questions go to the dialog's OnConfirm first, then to the caller's, and only then to a Yes/No
  // box. Any answer but Yes counts as a refusal.
  FUpdate.OnConfirm = [&](const QString& q) {
    if (OnConfirm) return OnConfirm(q);
    if (userConfirm) return userConfirm(q);
    return QMessageBox::question(this, windowTitle(), q, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  // The caller's error callback always hears of the error. The user sees it through OnError when
  // that is set, or otherwise in a critical message box.
  FUpdate.OnError = [&](const QString& t) {
    if (userError) userError(t);
    if (OnError)
      OnError(t);
    else
      QMessageBox::critical(this, windowTitle(), t);
  };
  FUpdate.OnStatus = [&](const QString& t) {
    FStatus->setText(t);
    if (userStatus) userStatus(t);
  };
  // Chunks are inserted at the end as they arrive, not appended as new paragraphs, so pieces of
  // one line join up. The view is kept scrolled to the bottom.
  FUpdate.OnOutput = [&](const QString& t) {
    FOutput->moveCursor(QTextCursor::End);
    FOutput->insertPlainText(t);
    FOutput->verticalScrollBar()->setValue(FOutput->verticalScrollBar()->maximum());
    if (userOutput) userOutput(t);
  };
  FUpdate.Execute();
  // Putting the caller's callbacks back leaves FUpdate as the caller set it, ready for another
  // run. OnReconnectModbus and the before/after hooks were never wrapped.
  FUpdate.OnDisconnectModbus = userDisconnect;
  FUpdate.OnConfirm = userConfirm;
  FUpdate.OnError = userError;
  FUpdate.OnStatus = userStatus;
  FUpdate.OnOutput = userOutput;
  // FBusy is set only if the update reached the disconnect step. After a successful update the
  // update button stays disabled, so the same dialog cannot flash the package twice.
  if (FBusy) {
    SetBusy(false);
    // Updated, or not: the dialog has nothing left to do but be closed.
    FBtnUpdate->setEnabled(!FUpdate.IsUpdated());
    FBtnClose->setFocus();
  }
}

// Escape and the Close button both end up here.
void TUpdateDeviceSoftwareDlg::reject() {
  if (FBusy) return;  // the flashing program must not lose its window
  QDialog::reject();
}

void RegisterWPXUpdateDialog() {
  // Only one runner is installed; a runner already registered is kept.
  if (WPXUpdateRunner()) return;
  WPXUpdateRunner() = [](QWidget* parent, const TWPXUpdateRequest& r) {
    // The dialog lives on the stack for the modal exec, and IsUpdated is read before it is
    // destroyed. The request's port, serial mode, address and four hooks are copied into the
    // dialog's update.
    TUpdateDeviceSoftwareDlg dlg(parent);
    TWPXSoftwareUpdate& u = dlg.Update();
    u.PortName = r.PortName;
    u.Mode8E1 = r.Mode8E1;
    u.ModbusAddr = r.ModbusAddr;
    u.OnDisconnectModbus = r.OnDisconnect;
    u.OnReconnectModbus = r.OnReconnect;
    u.OnBeforeDeviceSoftwareUpdate = r.OnBefore;
    u.OnAfterDeviceSoftwareUpdate = r.OnAfter;
    dlg.SetUpdateFile(r.FileName);
    dlg.exec();
    return dlg.IsUpdated();
  };
}

}  // namespace kv
