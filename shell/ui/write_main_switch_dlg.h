// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDialog>

namespace kv {

// The question before writing a device whose main switch is on: Yes lets the program
// turn the switch off first, No stops the write.
class TWriteMainSwitchDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TWriteMainSwitchDlg(const QString& deviceName, QWidget* parent = nullptr);
  // True when the user chose Yes.
  static bool Execute(const QString& deviceName, QWidget* parent = nullptr);
};

}  // namespace kv
