// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDialog>

#include <cstdint>
#include <optional>

class QLineEdit;

namespace kv {

// Asks for the QVA's service password: eight digit positions, blanks allowed. The number
// goes to the device and nowhere else.
class TServicePasswordDlg : public QDialog {
  Q_OBJECT
 public:
  // deviceText: the device address as the connection page shows it.
  explicit TServicePasswordDlg(const QString& deviceText, QWidget* parent = nullptr);
  // The entered number; text that is no number gives 0.
  uint32_t Password() const;
  // Shows the dialog; nothing when the user cancels.
  static std::optional<uint32_t> Execute(const QString& deviceText, QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLineEdit* FEdit;
};

}  // namespace kv
