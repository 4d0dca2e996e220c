// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/ui/tools_dialog_support.h"

#include <QAbstractButton>

#include "model/translate_qt.h"

namespace kv {

QMessageBox::StandardButton ToolsMessage(const TToolsMessageBox& hook, QWidget* parent, QMessageBox::Icon icon,
                                         const QString& text, QMessageBox::StandardButtons buttons) {
  // With a hook, its answer is returned and no widget is created, which lets the dialogs run
  // without user input.
  if (hook) return hook(icon, text, buttons);
  QMessageBox box(icon, QStringLiteral("Kelvanto"), text, buttons, parent);
  // Yes, No and OK get translated captions, with mnemonics on Yes and No. exec() returns the
  // clicked standard button.
  if (QAbstractButton* b = box.button(QMessageBox::Yes)) b->setText(TrQ("&Yes"));
  if (QAbstractButton* b = box.button(QMessageBox::No)) b->setText(TrQ("&No"));
  if (QAbstractButton* b = box.button(QMessageBox::Ok)) b->setText(TrQ("OK"));
  return QMessageBox::StandardButton(box.exec());
}

QPushButton* ToolsButton(const QString& caption, const char* name, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QLatin1String(name));
  QString plain = caption;
  // The accessible name is the caption without mnemonic marks, for example "C&lose" becomes
  // "Close".
  b->setAccessibleName(plain.remove(QLatin1Char('&')));
  return b;
}

}  // namespace kv
