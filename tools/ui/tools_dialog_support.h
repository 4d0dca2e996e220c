// SPDX-License-Identifier: GPL-3.0-or-later
// Small pieces the tool dialogs share: the message box they ask through (replaceable
// by tests) and buttons with their caption as accessible name.
#pragma once
#include <QMessageBox>
#include <QPushButton>
#include <QString>

#include <functional>

namespace kv {

using TToolsMessageBox =
    std::function<QMessageBox::StandardButton(QMessageBox::Icon, const QString&, QMessageBox::StandardButtons)>;

// The hook when set, else a real message box over `parent`.
QMessageBox::StandardButton ToolsMessage(const TToolsMessageBox& hook, QWidget* parent, QMessageBox::Icon icon,
                                         const QString& text,
                                         QMessageBox::StandardButtons buttons = QMessageBox::Ok);

QPushButton* ToolsButton(const QString& caption, const char* name, QWidget* parent);

}  // namespace kv
