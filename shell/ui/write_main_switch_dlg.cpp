// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ui/write_main_switch_dlg.h"
#include "model/translate_qt.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "shell/device_operations_model.h"
#include "shell/ui/ui_common.h"

namespace kv {

// Puts a warning icon beside the texts from WriteMainSwitchLines and the question, with Yes and No
// below. deviceName only feeds those texts.
TWriteMainSwitchDlg::TWriteMainSwitchDlg(const QString& deviceName, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("WriteMainSwitchDlg"));
  setWindowTitle(QStringLiteral("Kelvanto"));
  auto* outer = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("ImgWarning"));
  // The style's message-box metric sizes the icon like the one in a standard message box.
  const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(size, size));
  icon->setAlignment(Qt::AlignTop);
  body->addWidget(icon);
  auto* texts = new QVBoxLayout;
  const QStringList lines = WriteMainSwitchLines(deviceName);
  // Labels are named by their position in the list; only the first one, the header, is bold.
  const char* names[] = {"LblHeader", "LblMustBeOff", "LblManually", "LblNote"};
  for (int i = 0; i < lines.size(); ++i) {
    auto* l = new QLabel(lines[i], this);
    l->setObjectName(QLatin1String(names[i]));
    l->setWordWrap(true);
    if (i == 0) {
      QFont f = l->font();
      f.setBold(true);
      l->setFont(f);
    }
    texts->addWidget(l);
  }
  texts->addSpacing(8);
  auto* question = new QLabel(WriteMainSwitchQuestion(), this);
  question->setObjectName(QStringLiteral("LblQuestion"));
  question->setWordWrap(true);
  texts->addWidget(question);
  body->addLayout(texts, 1);
  outer->addLayout(body);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* yes = new QPushButton(TrQ("&Yes"), this);
  yes->setObjectName(QStringLiteral("BtnYes"));
  auto* no = new QPushButton(TrQ("&No"), this);
  no->setObjectName(QStringLiteral("BtnNo"));
  for (QPushButton* b : {yes, no}) {
    SetAccessibleCaption(b, b->text());
    buttons->addWidget(b);
  }
  // Yes is the default button, so Enter accepts. No, Escape or closing the window rejects.
  yes->setDefault(true);
  connect(yes, &QPushButton::clicked, this, &QDialog::accept);
  connect(no, &QPushButton::clicked, this, &QDialog::reject);
  outer->addLayout(buttons);
  setMinimumWidth(460);
}

// Runs the dialog modally on the stack. Only Accepted, which comes from Yes, gives true.
bool TWriteMainSwitchDlg::Execute(const QString& deviceName, QWidget* parent) {
  TWriteMainSwitchDlg dlg(deviceName, parent);
  return dlg.exec() == QDialog::Accepted;
}

}  // namespace kv
