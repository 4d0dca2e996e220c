// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ui/write_review.h"

#include <QApplication>

#include "devices/device_family_registry.h"
#include "model/translate_qt.h"
#include "shell/ui/write_preview_dlg.h"

namespace kv {

namespace {

// The family name, with the link and device ID added only when a link is known. Example: link "L"
// and ID 2 give "name (L, ID 2)".
QString TargetText(const TWriteTarget& t) {
  QString text = FamilyName(t.Family);
  if (!t.Link.isEmpty()) text += QStringLiteral(" (%1, ID %2)").arg(t.Link).arg(t.DeviceId);
  return text;
}

}  // namespace

bool TWriteReview::BeforeWrite(TWritePlan& plan, TDeviceLink& link, const TWriteTarget& target, QString* error) {
  // Results of any earlier write are reset first, so a cancelled call leaves nothing stale for
  // AfterWrite.
  FTarget = target;
  FDifferences.reset();
  FLogError.clear();
  FSnapshot = TDeviceSnapshot();
  FPreview.reset();
  // A plan without a device cancels the write and leaves error untouched.
  if (!plan.Device) return false;
  if (Preview) {
    try {
      FSnapshot = ReadDeviceForPreview(*plan.Device, link);
    } catch (const EOperationError& e) {
      if (error) *error = e.Lines().join(QLatin1Char('\n'));
      return false;
    }
  }
  // The preview is built even with Preview off, so AfterWrite's log entry has one; in that case
  // the snapshot is empty.
  FPreview.emplace(plan, *plan.Device, FSnapshot.Device.get(), FSnapshot.IOAsRead);
  if (!Preview) return true;
  TWritePreviewDlg dlg(*FPreview, TargetText(target), FParent);
  if (Exec(dlg) != QDialog::Accepted) return false;
  // The plan is narrowed only after Write; Cancel returns false and leaves the plan unchanged.
  if (dlg.OnlyChanged()) RestrictPlanToChanges(plan, *FPreview);
  return true;
}

QString TWriteReview::AfterWrite(const TWritePlan& plan, TDeviceLink& link, const QStringList& failures) {
  // Builds a preview without device values when BeforeWrite left none.
  if (!FPreview) FPreview.emplace(plan, *plan.Device, nullptr);
  QString sync;
  QString readBackError;
  // The write is read back only when no request failed and Verify is on; otherwise sync stays
  // empty.
  if (failures.isEmpty() && Verify) {
    try {
      FDifferences = VerifyWrite(plan, link);
      sync = VerifiedText(*FDifferences);
    } catch (const EOperationError& e) {
      readBackError = e.Message();
      sync = TrQ("Written; reading back failed");
    }
  }
  TWriteLogEntry entry = MakeWriteLogEntry(FTarget, plan, *FPreview, failures, FDifferences);
  if (!readBackError.isEmpty()) entry.Message = readBackError;
  // The write happened whatever the log says: a log that cannot be written is told by
  // the caller, not turned into a failed write.
  TWriteLog(LogFile).Append(entry, &FLogError);
  // The proof dialog appears only when a read-back found differences.
  if (FDifferences && !FDifferences->empty()) {
    TWriteProofDlg proof(*FDifferences, TargetText(FTarget), FParent);
    Exec(proof);
  }
  return sync;
}

}  // namespace kv
