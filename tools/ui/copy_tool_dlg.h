// SPDX-License-Identifier: GPL-3.0-or-later
// "Copy tool": all settings of one device of the configuration onto others of it. The
// copy itself is CopyDeviceSettings (tools/copy_rules.h).
#pragma once
#include <QDialog>

class QListWidget;

namespace kv {

class TDevicePropertiesList;

class TCopyToolDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TCopyToolDlg(QWidget* parent = nullptr);

  // The list is not owned; `active`: the device the main window shows (the source).
  void SetDevicePropertiesList(TDevicePropertiesList* devices, int active);
  // "Copy settings".
  void CopySettings();

  QListWidget* SourceList() const { return FLBSource; }
  QListWidget* TargetList() const { return FCLBTargets; }

 private:
  TDevicePropertiesList* FDevices = nullptr;
  QListWidget* FLBSource;
  QListWidget* FCLBTargets;
};

}  // namespace kv
