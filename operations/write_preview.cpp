// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/write_preview.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <set>

#include "base/number_text.h"
#include "devices/device_family_registry.h"
#include "model/translate_qt.h"
#include "operations/read_settings.h"

namespace kv {

namespace {

bool Contains(const TLabelList& labels, int label) {
  return std::find(labels.begin(), labels.end(), label) != labels.end();
}

// A scaled value in catalogue units as the screens round it, but with "." always: the
// log is read on machines with other languages.
QString CatalogueNumber(double v, int decimals) {
  // Non-finite values skip the rounding below and keep Qt's own text for them.
  if (!std::isfinite(v)) return QString::number(v);
  decimals = std::clamp(decimals, 0, 15);
  // Rounding to seven significant digits first lets float noise below that precision disappear
  // before the decimals are chosen. For example, 0.14999999 becomes "1.500000e-01", which is 0.15.
  const double d7 = QString::number(v, 'e', 6).toDouble();
  const double p = std::pow(10.0, decimals);
  const double scaled = d7 * p;
  // The small nudge away from zero makes halves that the double stores just below the half round
  // up as written. With 2.675 and two decimals, scaled is 267.4999999…, the nudge adds about
  // 2.7e-7, and the result rounds to 268, giving "2.68".
  const double r = std::round(scaled + std::copysign(1e-9 * std::max(1.0, std::fabs(scaled)), scaled));
  // The C locale gives "." as the decimal point and no group separators, whatever the machine's
  // language.
  return QLocale::c().toString(r / p, 'f', decimals);
}

// The checks run in this order and the first match decides: a row invalid for the software is
// reported as such even when it is also read-only or hidden. Only rows missing from the plan's
// RowLabels reach this function.
TWriteRowFate FateOf(TDeviceProperties& doc, int label) {
  TModbusParameter* p = doc.Params()->Params(label);
  if (!p->ValidItem()) return wrfNotInSoftware;
  if (doc.IsActionRow(label) || p->FRO || p->FParamType == mptManualAction) return wrfNotWritable;
  if (doc.ParamHandler()->FNoWriteSystemLabels.contains(p->WPXLabel())) return wrfExcluded;
  if (!p->Visible(doc.Params())) return wrfHidden;
  // A page row that the write's own selection left out for another reason.
  return wrfExcluded;
}

// HasPolarity must be equal, so comparing Polarity only when `a` has one covers both sides. Tables
// without polarity compare equal whatever their Polarity holds.
bool SameTables(const TIOConfigTables& a, const TIOConfigTables& b) {
  return a.Map == b.Map && a.Types == b.Types && a.Mins == b.Mins && a.Maxs == b.Maxs &&
         a.HasPolarity == b.HasPolarity && (!a.HasPolarity || a.Polarity == b.Polarity);
}

// These texts go into the log's Family member; any other device type is logged as "Unknown".
QString FamilyLogName(TDeviceType t) {
  switch (t) {
    case dtRDC210: return QStringLiteral("RDC210");
    case dtRDC260: return QStringLiteral("RDC260");
    case dtQVA: return QStringLiteral("QVA");
    default: return QStringLiteral("Unknown");
  }
}

}  // namespace

// A row counts as secret when it is the commissioning password row, or when its name or, for
// parameters, its second group contains "password" in any case. The dynamic_cast yields null for
// items that are not parameters, and then only the name decides.
bool IsSecretRow(const TDeviceProperties& device, int label) {
  if (label == device.CommissioningPasswordRow()) return true;
  const TModbusItem* item = device.Params()->Items(label);
  if (item->FName.contains(QLatin1String("password"), Qt::CaseInsensitive)) return true;
  const auto* p = dynamic_cast<const TModbusParameter*>(item);
  return p && p->FGroup2.contains(QLatin1String("password"), Qt::CaseInsensitive);
}

// Only a valid scaled float gets the locale-independent catalogue text. Every other row uses its
// shown text in both places.
TRowValueTexts RowValueTexts(const TModbusItem& item) {
  TRowValueTexts t;
  t.Shown = item.DisplayValueStr();
  if (item.FParamType == mptScaledFloat && !item.InvalidNumber())
    t.Catalogue = CatalogueNumber(item.FValue, item.FDecimals);
  else
    t.Catalogue = t.Shown;
  return t;
}

QString TWritePreviewRow::Note(bool onlyChanged) const {
  switch (Fate) {
    case wrfWritten:
      // A sent row gets a note only when the device was read and already holds the same value; a
      // change has no note.
      if (!DeviceRead || Differs) return QString();
      return onlyChanged ? TrQ("Not written: equal to the device's value") : TrQ("Equal to the device's value");
    case wrfNotWritable: return TrQ("Not written: not writable");
    case wrfNotInSoftware: return TrQ("Not written: not visible for this software");
    case wrfHidden: return TrQ("Not written: not visible with these settings");
    case wrfExcluded: return TrQ("Not written: excluded from a global write");
  }
  return QString();
}

TWritePreview::TWritePreview(const TWritePlan& plan, TDeviceProperties& document, const TDeviceProperties* device,
                             bool deviceIOAsRead)
    : FDeviceRead(device != nullptr) {
  // The set merges the plan's rows with the family's write-all rows, drops duplicates and runs in
  // ascending label order. Write-all labels outside the document's rows are dropped.
  std::set<int> labels(plan.RowLabels.begin(), plan.RowLabels.end());
  for (int l : document.WriteAllRows())
    if (l >= 0 && l < document.Params()->Count()) labels.insert(l);
  for (int label : labels) {
    // Skipping secret rows here keeps them out of FRows, and so out of ChangedLabels and the write
    // log.
    if (IsSecretRow(document, label)) continue;
    const TModbusItem* item = document.Params()->Items(label);
    TWritePreviewRow row;
    row.Label = label;
    row.Code = item->WPXLabel();
    row.Caption = item->Name();
    row.Unit = item->DisplayUnitStr();
    row.CatalogueUnit = item->FUom;
    row.New = RowValueTexts(*item);
    row.Fate = Contains(plan.RowLabels, label) ? wrfWritten : FateOf(document, label);
    // Rows at or beyond the device description's count keep DeviceRead false and count as changes
    // when sent.
    if (device && label < device->Params()->Count()) {
      const TModbusItem* held = device->Params()->Items(label);
      // Read-outs and rows of other software were not read: nothing to compare.
      row.DeviceRead = held->ValidItem() || row.Written();
      if (row.DeviceRead) {
        row.Device = RowValueTexts(*held);
        // The comparison is on register values, so two values that only display differently still
        // count as equal. An invalid number on the device always counts as a difference.
        row.Differs = held->InvalidNumber() || held->WriteValue() != item->WriteValue();
      }
    }
    FRows.push_back(std::move(row));
  }
  // Rank 0 is a change, 1 is sent but equal, and 2 is not sent. The stable sort keeps label order
  // within each rank.
  auto rank = [](const TWritePreviewRow& r) { return r.Changes() ? 0 : r.Written() ? 1 : 2; };
  std::stable_sort(FRows.begin(), FRows.end(),
                   [&](const TWritePreviewRow& a, const TWritePreviewRow& b) { return rank(a) < rank(b); });
  // The I/O tables are compared only when the device's assignment was read as it is. Otherwise
  // FEqualIOKinds stays empty and RestrictPlanToChanges keeps every table. A table the handler
  // cannot build never counts as equal.
  if (device && deviceIOAsRead) {
    for (const auto& [kind, tables] : plan.IOTables) {
      TIOHandler* h = device->IOHandler(kind);
      TIOConfigTables held;
      if (h && h->BuildIOConfigTables(held) && SameTables(held, tables)) FEqualIOKinds.push_back(kind);
    }
  }
}

int TWritePreview::WrittenCount() const {
  return int(std::count_if(FRows.begin(), FRows.end(), [](const TWritePreviewRow& r) { return r.Written(); }));
}

int TWritePreview::ChangeCount() const {
  return int(std::count_if(FRows.begin(), FRows.end(), [](const TWritePreviewRow& r) { return r.Changes(); }));
}

// The result is sorted by label, not in plan order; RestrictPlanToChanges uses it only to test
// membership.
TLabelList TWritePreview::ChangedLabels() const {
  std::set<int> changed;
  for (const TWritePreviewRow& r : FRows)
    if (r.Changes()) changed.insert(r.Label);
  return TLabelList(changed.begin(), changed.end());
}

TDeviceSnapshot ReadDeviceForPreview(const TDeviceProperties& document, TDeviceLink& link) {
  TDeviceSnapshot s;
  // The fresh description has the document's family and version, so its labels line up with the
  // document's rows.
  s.Device = CreateFamilyProperties(document.FDeviceType, document.Version());
  if (!s.Device)
    throw EOperationError(osDevice, QStringLiteral("this build cannot read %1 settings").arg(FamilyName(document.FDeviceType)));
  const QStringList messages = ReadSettings(*s.Device, link);
  // Any message from the read means an I/O table was replaced, so the preview then skips the I/O
  // comparison.
  s.IOAsRead = messages.isEmpty();
  return s;
}

// plan.Rows is reset to the narrowed count. OnlyChanged makes ExecuteWritePlan install a selection
// of exactly these rows.
void RestrictPlanToChanges(TWritePlan& plan, const TWritePreview& preview) {
  const TLabelList changed = preview.ChangedLabels();
  TLabelList rows;
  // Kept in the plan's order: the priority rows first.
  for (int label : plan.RowLabels)
    if (Contains(changed, label)) rows.push_back(label);
  plan.RowLabels = rows;
  plan.Rows = int(rows.size());
  plan.OnlyChanged = true;
  const std::vector<TIOKind>& equal = preview.EqualIOKinds();
  // Erase-remove drops each I/O table whose kind the device already holds.
  plan.IOTables.erase(std::remove_if(plan.IOTables.begin(), plan.IOTables.end(),
                                     [&](const auto& t) { return std::find(equal.begin(), equal.end(), t.first) != equal.end(); }),
                      plan.IOTables.end());
}

std::vector<TWriteDifference> VerifyWrite(const TWritePlan& plan, TDeviceLink& link) {
  std::vector<TWriteDifference> out;
  // Nothing is read when there is no document or no row was sent; the empty result then means no
  // difference.
  if (!plan.Device || plan.RowLabels.empty()) return out;
  const TDeviceProperties& doc = *plan.Device;
  std::unique_ptr<TDeviceProperties> back = CreateFamilyProperties(doc.FDeviceType, doc.Version());
  if (!back)
    throw EOperationError(osDevice, QStringLiteral("this build cannot read %1 settings").arg(FamilyName(doc.FDeviceType)));
  back->SetMBHandler(&link.Handler());
  TParameterHandler* ph = back->ParamHandler();
  ph->ClearErrors();
  link.Progress(QStringLiteral("Reading back %1 parameters from the %2...").arg(plan.RowLabels.size()).arg(link.DeviceText()));
  // Only the plan's rows are read, into a fresh description, so the document keeps the values that
  // were sent.
  ph->ReadValuesFromDevice(plan.RowLabels);
  WaitOrFail(*ph, link, QStringLiteral("reading back the written parameters"), 120000);
  std::set<int> seen;
  for (int label : plan.RowLabels) {
    // A label listed twice is reported once, and password rows never enter the result.
    if (!seen.insert(label).second || IsSecretRow(doc, label)) continue;
    const TModbusItem* written = doc.Params()->Items(label);
    const TModbusItem* read = back->Params()->Items(label);
    if (!read->InvalidNumber() && read->WriteValue() == written->WriteValue()) continue;
    TWriteDifference d;
    d.Label = label;
    d.Code = written->WPXLabel();
    d.Caption = written->Name();
    d.Unit = written->DisplayUnitStr();
    d.CatalogueUnit = written->FUom;
    d.Written = RowValueTexts(*written);
    d.Read = RowValueTexts(*read);
    out.push_back(std::move(d));
  }
  return out;
}

void SetTargetLink(TWriteTarget& target, const TDeviceLink& link) {
  // Over TCP the text is "address:port" and the device ID is fixed at 255. On a serial line it is
  // the port's name and the link's address.
  target.Link = link.Tcp() ? QStringLiteral("%1:%2").arg(link.AddressText()).arg(link.FTcpPort) : link.FSerialPort;
  target.DeviceId = link.Tcp() ? 255 : int(link.Address());
}

TWriteLogEntry MakeWriteLogEntry(const TWriteTarget& target, const TWritePlan& plan, const TWritePreview& preview,
                                 const QStringList& failures,
                                 const std::optional<std::vector<TWriteDifference>>& differences) {
  TWriteLogEntry e;
  // The time is taken when the entry is made, after the write and any read-back.
  e.Time = QDateTime::currentDateTime();
  e.User = LoginName();
  e.Family = FamilyLogName(target.Family);
  e.Serial = target.Serial;
  e.Software = target.Software;
  e.Hardware = target.Hardware;
  e.CodeNumber = target.CodeNumber;
  e.Link = target.Link;
  e.DeviceId = target.DeviceId;
  e.File = target.File;
  // Rows follow the plan's send order; each one is looked up in the preview by label.
  for (int label : plan.RowLabels) {
    const auto it = std::find_if(preview.Rows().begin(), preview.Rows().end(),
                                 [label](const TWritePreviewRow& r) { return r.Label == label; });
    // Password rows are not in the preview, so never in the log.
    if (it == preview.Rows().end()) continue;
    // The old value is known only when the device's value was read before the write.
    e.Rows.push_back({it->Code, it->Caption, it->CatalogueUnit,
                      it->DeviceRead ? std::optional<QString>(it->Device.Catalogue) : std::nullopt, it->New.Catalogue});
  }
  if (!failures.isEmpty()) {
    e.Result = QStringLiteral("failed");
    QStringList lines;
    // Each failure is flattened to one line and joined with "; ", so the entry stays a single log
    // line.
    for (const QString& f : failures) lines << OneLine(f);
    e.Message = lines.join(QStringLiteral("; "));
  }
  if (differences) {
    // Verified stays empty without a read-back, is true for an empty difference list, and false
    // otherwise.
    e.Verified = differences->empty();
    for (const TWriteDifference& d : *differences)
      e.Differences.push_back({d.Code, d.Caption, d.CatalogueUnit, d.Written.Catalogue, d.Read.Catalogue});
  }
  return e;
}

QString VerifiedText(const std::vector<TWriteDifference>& differences) {
  if (differences.empty()) return TrQ("Written and verified");
  if (differences.size() == 1) return TrQ("Written; 1 row differs");
  // "%1" is replaced by hand, like "%s" elsewhere in the translated texts.
  return TrQ("Written; %1 rows differ").replace(QLatin1String("%1"), QString::number(differences.size()));
}

}  // namespace kv
