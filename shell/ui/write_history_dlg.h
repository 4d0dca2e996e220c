// SPDX-License-Identifier: GPL-3.0-or-later
// "Write history...": the writes of the write log, one line per row written, filtered by
// serial number and period, and their export to a workbook.
#pragma once
#include <QDialog>

#include <vector>

#include "operations/write_log.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;

namespace kv {

class TKvGrid;

class TWriteHistoryDlg : public QDialog {
  Q_OBJECT
 public:
  // `logFile` empty: this user's write log.
  explicit TWriteHistoryDlg(const QString& logFile = QString(), QWidget* parent = nullptr);

  // Loads the log again and shows what the filter lets through.
  void Reload();
  TWriteLogFilter Filter() const;
  TKvGrid* Grid() const { return FGrid; }
  // The writes shown now.
  const std::vector<TWriteLogEntry>& Shown() const { return FShown; }
  // Writes the shown table into a workbook (the file is asked for); the file written,
  // or empty.
  QString ExportToExcel();

 private:
  void ApplyFilter();

  TWriteLog FLog;
  std::vector<TWriteLogEntry> FEntries, FShown;
  QComboBox* FSerial;
  QCheckBox* FUseSince;
  QDateEdit* FSince;
  QCheckBox* FUseUntil;
  QDateEdit* FUntil;
  QCheckBox* FChangedOnly;
  QLabel* FProblems;
  QLabel* FCount;
  TKvGrid* FGrid;
  QPushButton* FExport;
};

}  // namespace kv
