// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/frame_common_base.h"

#include <QApplication>

namespace kv {

TFrameCommonBase::TFrameCommonBase(QWidget* parent) : QWidget(parent) {}

QMessageBox::StandardButton TFrameCommonBase::ShowMessageDlg(const QString& msg, QMessageBox::Icon type,
                                                             QMessageBox::StandardButtons buttons, int helpCtx) {
  // The host's handler receives this frame as sender and its answer is returned unchanged. No box
  // is shown here in that case.
  if (OnMessageDlg) return OnMessageDlg(this, msg, helpCtx, buttons, type);
  // The fallback box is modal over the frame's top-level window and titled with the application's
  // display name.
  QMessageBox box(type, QApplication::applicationDisplayName(), msg, buttons, window());
  box.setObjectName(QStringLiteral("FrameMessageDlg"));
  return QMessageBox::StandardButton(box.exec());
}

}  // namespace kv
