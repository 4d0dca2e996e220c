// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDialog>

class QLabel;

namespace kv {

// The start-up picture: borderless, on top, centred; the product name, the short version
// and a status line that takes the wait messages while it exists.
class TDlgSplash : public QDialog {
  Q_OBJECT
 public:
  explicit TDlgSplash(const QString& shortVersion, QWidget* parent = nullptr);
  ~TDlgSplash() override;

  void SetStatus(const QString& text);
  QString Status() const;

  // The splash of this process while it exists, else nullptr.
  static TDlgSplash* Instance();
  // Shows it centred on the primary screen and paints it at once.
  void ShowCentred();

 private:
  QLabel* FStatus;
};

}  // namespace kv
