// SPDX-License-Identifier: GPL-3.0-or-later
// Before a write: what it will change on the device (device value -> new value), the
// rows it sends with the value the device holds already, and the rows it leaves out with
// the reason. After a verified write: the rows the device holds otherwise.
#pragma once
#include <QDialog>

#include <vector>

#include "operations/write_preview.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace kv {

class TKvGrid;

class TWritePreviewDlg : public QDialog {
  Q_OBJECT
 public:
  // `target` names the device ("RDC 210, device ID 3 on /dev/ttyUSB0"); the preview is
  // shown as it is at construction (the dialog keeps no reference to it).
  TWritePreviewDlg(const TWritePreview& preview, const QString& target, QWidget* parent = nullptr);

  // "Write only the rows that differ"; off unless the user ticks it.
  bool OnlyChanged() const;
  TKvGrid* Grid() const { return FGrid; }

 private:
  void Fill();

  std::vector<TWritePreviewRow> FRows;
  int FChanges = 0;
  int FWritten = 0;
  bool FDeviceRead = false;
  QLabel* FSummary;
  QCheckBox* FOnlyChanged;
  TKvGrid* FGrid;
};

// The rows a verified write found otherwise on the device, in the style of the
// comparison of settings; its title says "Written; n rows differ".
class TWriteProofDlg : public QDialog {
  Q_OBJECT
 public:
  TWriteProofDlg(const std::vector<TWriteDifference>& differences, const QString& target, QWidget* parent = nullptr);
  TKvGrid* Grid() const { return FGrid; }

 private:
  TKvGrid* FGrid;
};

}  // namespace kv
