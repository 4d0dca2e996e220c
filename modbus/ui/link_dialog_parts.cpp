// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbus/ui/link_dialog_parts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

#include "model/translate_qt.h"

namespace kv {

QString LinkDialogTitle() { return TrQ("Connection settings"); }

QString PlainCaption(const QString& caption) {
  QString s = caption;
  // Escaped ampersands are parked as a control character so that removing single ones spares them;
  // example: "Save && &Exit" gives "Save & Exit".
  s.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  s.remove(QLatin1Char('&'));
  s.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  return s;
}

QDoubleSpinBox* AddNumberRow(QFormLayout* form, const QString& caption, const char* name, const QString& hint,
                             double min, double max) {
  // A double box with no decimals holds the whole range of a 32-bit count exactly.
  auto* edit = new QDoubleSpinBox;
  edit->setObjectName(QLatin1String(name));
  edit->setDecimals(0);
  edit->setRange(min, max);
  edit->setGroupSeparatorShown(false);
  edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
  edit->setAlignment(Qt::AlignRight);
  // Wide enough for the ten digits of 4294967295, the largest 32-bit count, plus 24 pixels.
  edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("4294967295")) + 24);
  auto* label = new QLabel(caption);
  // The label's name drops the field name's first two characters: "EdRefetchDelay" gives
  // "LblRefetchDelay".
  label->setObjectName(QStringLiteral("Lbl") + QLatin1String(name).mid(2));
  label->setBuddy(edit);
  edit->setAccessibleName(PlainCaption(caption));
  // An empty hint leaves both tool tips unset.
  if (!hint.isEmpty()) {
    edit->setToolTip(hint);
    label->setToolTip(hint);
  }
  form->addRow(label, edit);
  return edit;
}

QDialogButtonBox* MakeOkCancel(QDialog* dialog) {
  auto* box = new QDialogButtonBox(dialog);
  auto* ok = box->addButton(TrQ("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("BtnOK"));
  // As the default button, OK takes Enter in the dialog.
  ok->setDefault(true);
  auto* cancel = box->addButton(TrQ("Cancel"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("BtnCancel"));
  // Wired to accept() and reject(), so an override of accept() in a subclass runs on OK.
  QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return box;
}

}  // namespace kv
