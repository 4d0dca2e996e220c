// SPDX-License-Identifier: GPL-3.0-or-later
// The program's side of a write around the plan: before anything is sent the device's
// values are read and the preview shown (Write / Cancel, optionally only the rows that
// differ); after the write the written rows are read back, the write goes into the write
// log, and the rows the device did not take are shown. The sequence that plans and
// carries out the write calls the two steps.
#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "operations/write_log.h"
#include "operations/write_preview.h"

namespace kv {

class TWriteReview {
 public:
  explicit TWriteReview(QWidget* parent = nullptr) : FParent(parent) {}

  // Show the preview before writing; read back after writing.
  bool Preview = true;
  bool Verify = true;
  // The log written to (empty: this user's write log).
  QString LogFile;
  // Runs a dialog modally and answers its result (tests answer for the user).
  std::function<int(QDialog& dialog)> ExecDialog;

  // Before the plan is carried out: false cancels the write (nothing was sent). The
  // plan is narrowed to the rows that differ when the user chose so. A read of the
  // device that fails cancels too, with its message in `error`.
  bool BeforeWrite(TWritePlan& plan, TDeviceLink& link, const TWriteTarget& target, QString* error = nullptr);
  // After it was carried out (`failures` empty: every request completed): reads back,
  // logs, shows the proof when rows differ. Returns what the sync label says: "Written
  // and verified", "Written; n rows differ", or empty when nothing was read back or the
  // write failed.
  QString AfterWrite(const TWritePlan& plan, TDeviceLink& link, const QStringList& failures);

  // The last write's read-back (nothing when there was none) and a log that could not be
  // written.
  const std::optional<std::vector<TWriteDifference>>& Differences() const { return FDifferences; }
  const QString& LogError() const { return FLogError; }

 private:
  int Exec(QDialog& dialog) { return ExecDialog ? ExecDialog(dialog) : dialog.exec(); }

  QWidget* FParent;
  TWriteTarget FTarget;
  TDeviceSnapshot FSnapshot;
  std::optional<TWritePreview> FPreview;
  std::optional<std::vector<TWriteDifference>> FDifferences;
  QString FLogError;
};

}  // namespace kv
