// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/qva/service_password_dlg.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "model/translate_qt.h"

namespace kv {

// Stacks the prompt, the masked edit and the OK/Cancel box vertically. OK is the default button,
// so Enter in the edit accepts the dialog, and the box's accepted and rejected signals end exec()
// with the matching result.
TServicePasswordDlg::TServicePasswordDlg(const QString& deviceText, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ServicePasswordDlg"));
  setWindowTitle(TrQ("Service password"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  auto* lay = new QVBoxLayout(this);
  auto* lbl = new QLabel(TrQ("Enter service password for QVA with device ID = ") + deviceText, this);
  lbl->setObjectName(QStringLiteral("LblPassword"));
  FEdit = new QLineEdit(this);
  FEdit->setObjectName(QStringLiteral("EdPassword"));
  // Eight optional digit positions.
  FEdit->setInputMask(QStringLiteral("99999999;_"));
  FEdit->setAlignment(Qt::AlignCenter);
  lbl->setBuddy(FEdit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(TrQ("OK"));
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BtnOK"));
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  buttons->button(QDialogButtonBox::Cancel)->setText(TrQ("Cancel"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BtnCancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  lay->addWidget(lbl);
  lay->addWidget(FEdit);
  lay->addWidget(buttons);
}

// Parses whatever digits the edit holds into one number; the blanks between them do not count.
uint32_t TServicePasswordDlg::Password() const {
  bool ok = false;
  // Mask blanks can come back as spaces or as '_', so both are stripped before parsing. For
  // example, "12_34___" becomes "1234" and reads as 1234. An edit with no digits is empty after
  // stripping, fails to parse, and leaves ok false.
  const qulonglong v = FEdit->text().remove(' ').remove('_').toULongLong(&ok);
  // Eight digits give at most 99999999, well below 0xFFFFFFFF, so only a failed parse gives 0
  // here.
  return ok && v <= 0xFFFFFFFFull ? uint32_t(v) : 0;
}

void TServicePasswordDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Centres the dialog on the screen it sits on, or on the primary screen when it has none yet;
  // this runs after the base showEvent so rect() has its shown size.
  if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());
  FEdit->setFocus();
  // After the edit took the focus, which places the cursor.
  QTimer::singleShot(0, FEdit, [e = FEdit] { e->selectAll(); });
}

// The dialog lives on the stack, so Password() is read before it is destroyed. Any result other
// than Accepted, including closing the window, gives nullopt.
std::optional<uint32_t> TServicePasswordDlg::Execute(const QString& deviceText, QWidget* parent) {
  TServicePasswordDlg dlg(deviceText, parent);
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  return dlg.Password();
}

}  // namespace kv
