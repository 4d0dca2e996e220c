// SPDX-License-Identifier: GPL-3.0-or-later
// The two windows of the update of the program itself: the "Updates" dialog and the
// notification that a new version is ready to install.
#pragma once
#include <QDialog>
#include <QWidget>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace kv {

class TAutomaticUpdatesDlg : public QDialog {
  Q_OBJECT
 public:
  TAutomaticUpdatesDlg(bool automaticUpdates, bool noAutoUpdate, const QString& displayVersion,
                       QWidget* parent = nullptr);
  bool AutomaticUpdates() const;
  // Runs the dialog; true on OK, with the check box in `automaticUpdates`.
  static bool Execute(bool& automaticUpdates, bool noAutoUpdate, const QString& displayVersion, QWidget* parent);

 private:
  QCheckBox* FCheck;
};

// Shown without taking the focus when a newer version was downloaded and verified.
class TFormNewVersionNotification : public QWidget {
  Q_OBJECT
 public:
  explicit TFormNewVersionNotification(QWidget* parent = nullptr);
  void SetApplicationName(const QString& name);
  // "Install": the handler may clear `close` to keep the window open.
  std::function<void(bool& close)> OnInstall;

 private:
  QLabel* FText1;
  QLabel* FText2;
};

// "Unknown device error": a file without a family; the user may name one.
class TUnknownDeviceLoadErrorDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TUnknownDeviceLoadErrorDlg(QWidget* parent = nullptr);
  int SelectedType() const;  // TDeviceType ordinal; 0 (unknown) by default
  // dtUnknown when cancelled or left at "Unknown device".
  static int Execute(QWidget* parent);
};

}  // namespace kv
