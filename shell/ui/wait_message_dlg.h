// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDialog>

class QLabel;

namespace kv {

class TWaitMessageState;

// The process-wide wait message: borderless, on top, centred, two lines on a vertical
// gradient. Its rules (one instance, usage count, the splash's status line while the
// splash exists) live in TWaitMessageState; this is only the window.
class TWaitMessageDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TWaitMessageDlg(QWidget* parent = nullptr);
  void SetLines(const QString& line1, const QString& line2);
  QString Line1() const;
  QString Line2() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* FLine1;
  QLabel* FLine2;
};

void ShowWaitMessage(const QString& text);
void HideWaitMessage();
// The window while it is shown, else nullptr (for tests).
TWaitMessageDlg* WaitMessageWindow();
TWaitMessageState& WaitMessageState();

}  // namespace kv
