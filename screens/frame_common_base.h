// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QMessageBox>
#include <QWidget>

#include <functional>

namespace kv {

// How a frame's message reaches the window that hosts it: sender, text, help context,
// buttons, dialog type; returns the button chosen.
using TMessageDialogEvent = std::function<QMessageBox::StandardButton(
    QObject* sender, const QString& msg, int helpCtx, QMessageBox::StandardButtons buttons, QMessageBox::Icon type)>;

// Every frame shows its message boxes through OnMessageDlg, so that the main window sees
// the messages of device frames and of their pages in one place.
class TFrameCommonBase : public QWidget {
  Q_OBJECT
 public:
  explicit TFrameCommonBase(QWidget* parent = nullptr);

  TMessageDialogEvent OnMessageDlg;

  // Raises OnMessageDlg when assigned, else shows a standard message box.
  QMessageBox::StandardButton ShowMessageDlg(const QString& msg, QMessageBox::Icon type = QMessageBox::Information,
                                             QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                             int helpCtx = 0);
};

}  // namespace kv
