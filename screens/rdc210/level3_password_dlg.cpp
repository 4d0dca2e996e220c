// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/level3_password_dlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "devices/rdc210/models/frame_rules.h"
#include "model/translate_qt.h"

namespace kv {

// Builds the caption, a masked three-digit password field and OK/Cancel; OK goes through the
// accept() override below, so the password is judged before the dialog can close.
TLevel3PasswordDlg::TLevel3PasswordDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Level3PasswordDlg"));
  setWindowTitle(TrQ("Commissioning (Level 3) password"));
  auto* lay = new QVBoxLayout(this);
  FCaption = new QLabel(this);
  FCaption->setObjectName(QStringLiteral("LblCaption"));
  lay->addWidget(FCaption);
  FEdit = new QLineEdit(this);
  FEdit->setObjectName(QStringLiteral("EdPassword"));
  // Three digits, blanks shown as "_"; the field starts with "000", fully selected.
  FEdit->setInputMask(QStringLiteral("999;_"));
  FEdit->setText(QStringLiteral("000"));
  FEdit->setEchoMode(QLineEdit::Password);
  // Room for seven zeros plus a 16-pixel margin: enough for the three masked characters without
  // the field stretching across the dialog.
  FEdit->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 16);
  FEdit->setAccessibleName(TrQ("Commissioning password"));
  FCaption->setBuddy(FEdit);
  lay->addWidget(FEdit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BtnOK"));
  buttons->button(QDialogButtonBox::Ok)->setText(TrQ("&OK"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BtnCancel"));
  buttons->button(QDialogButtonBox::Cancel)->setText(TrQ("&Cancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &TLevel3PasswordDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TLevel3PasswordDlg::reject);
  lay->addWidget(buttons);
  // Focus plus full selection means the first digit typed replaces the "000" default.
  FEdit->setFocus();
  FEdit->selectAll();
  setMinimumWidth(360);
}

void TLevel3PasswordDlg::SetDeviceID(const QString& deviceName, const QString& deviceAddress) {
  FDeviceName = deviceName;
  FDeviceAddress = deviceAddress;
  // The translated text carries a literal "%s", replaced by plain text substitution, not by
  // QString::arg().
  FCaption->setText(TrQ("Enter commissioning password for %s").replace(QLatin1String("%s"), deviceName));
}

QString TLevel3PasswordDlg::GetPassword() const { return FEdit->text(); }

// OnMessage takes over every message when set; otherwise an error gets a critical box and anything
// else a warning box.
void TLevel3PasswordDlg::Message(const QString& text, bool error) {
  if (OnMessage) {
    OnMessage(text, error);
    return;
  }
  if (error)
    QMessageBox::critical(this, windowTitle(), text);
  else
    QMessageBox::warning(this, windowTitle(), text);
}

// JudgePassword weighs the field against ValidPassword and the InvalidAttempts counted so far;
// only poAccepted and poTooMany close the dialog.
void TLevel3PasswordDlg::accept() {
  const rdc210::TPasswordOutcome outcome = rdc210::JudgePassword(GetPassword(), ValidPassword, InvalidAttempts);
  if (outcome == rdc210::poAccepted) {
    OKPressed = true;
    QDialog::accept();
    return;
  }
  // The error flag is false only for poInvalid, so a plain wrong password is a warning while the
  // other refusals show as errors.
  Message(rdc210::PasswordMessage(outcome, FDeviceName), outcome != rdc210::poInvalid);
  if (outcome == rdc210::poTooMany) {
    // The last chance is gone: the dialog closes as after OK, and the caller sees the count.
    OKPressed = true;
    QDialog::accept();
    return;
  }
  // The dialog stays open after a wrong password; refocusing and reselecting lets the next attempt
  // overwrite the digits.
  FEdit->setFocus();
  FEdit->selectAll();
}

}  // namespace kv
