// SPDX-License-Identifier: GPL-3.0-or-later
// What a write will change on a device, shown before anything is sent, and what the
// device took, read back after it: both compare the document's rows with a description
// of the same family filled from the device.
#pragma once
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "devices/device_properties.h"
#include "operations/device_link.h"
#include "operations/write_log.h"
#include "operations/write_settings.h"

namespace kv {

// What becomes of one row of the family's pages in a write.
enum TWriteRowFate {
  wrfWritten,      // sent (unless only the rows that differ go and the device holds it already)
  wrfNotWritable,  // a read-out or a command
  wrfNotInSoftware,
  wrfHidden,      // its visibility rule hides it with these settings
  wrfExcluded,    // never part of a write of all settings (connection settings, passwords...)
};

// One row's values: as shown (the user's units, the unit apart) and in catalogue units
// (for the write log).
struct TRowValueTexts {
  QString Shown;
  QString Catalogue;
};

struct TWritePreviewRow {
  int Label = -1;
  QString Code;
  QString Caption;
  QString Unit;           // the shown unit
  QString CatalogueUnit;  // the catalogue's unit
  bool DeviceRead = false;  // the device's value is known
  TRowValueTexts Device;    // its value (empty when not read)
  TRowValueTexts New;       // the document's value
  bool Differs = false;     // the device holds another register value than would be sent
  TWriteRowFate Fate = wrfWritten;
  // Part of the write of all settings.
  bool Written() const { return Fate == wrfWritten; }
  // Sent and changes the device (or its value is not known).
  bool Changes() const { return Fate == wrfWritten && (Differs || !DeviceRead); }
  // What the preview says about the row: why it is not sent, or that it is sent with the
  // value the device holds already; empty for a change. `onlyChanged`: only the rows
  // that differ go.
  QString Note(bool onlyChanged) const;
};

// The rows of a planned write. Rows that hold a password are never listed.
class TWritePreview {
 public:
  // `plan` is the write of `document`; `device` a description of the same family filled
  // from the device (nullptr: the device's values were not read, every written row
  // counts as a change).
  // `deviceIOAsRead`: the device's I/O assignment is as the device holds it (false when the
  // read found one that does not fit and put the default in its place).
  TWritePreview(const TWritePlan& plan, TDeviceProperties& document, const TDeviceProperties* device,
                bool deviceIOAsRead = true);

  // Sent rows first (those that change before the others), then the rest; within each
  // part in the order of the catalogue.
  const std::vector<TWritePreviewRow>& Rows() const { return FRows; }
  int WrittenCount() const;
  int ChangeCount() const;
  bool DeviceRead() const { return FDeviceRead; }
  // The I/O tables of the plan that the device holds already (the device was read).
  const std::vector<TIOKind>& EqualIOKinds() const { return FEqualIOKinds; }
  // The rows that change, in the order the write sends them.
  TLabelList ChangedLabels() const;

 private:
  std::vector<TWritePreviewRow> FRows;
  std::vector<TIOKind> FEqualIOKinds;
  bool FDeviceRead = false;
};

// A row whose value or place never goes to the screen, a file or a log: a password.
bool IsSecretRow(const TDeviceProperties& device, int label);

// The value texts of a row of a description.
TRowValueTexts RowValueTexts(const TModbusItem& item);

// The device's settings (and I/O assignment) in a description of the document's family
// and software version.
struct TDeviceSnapshot {
  std::unique_ptr<TDeviceProperties> Device;
  bool IOAsRead = true;  // no I/O table was replaced by the default
};
// Reads the device as "Read settings" does, into a new description; the document stays
// as it is. An operation error when the read fails.
TDeviceSnapshot ReadDeviceForPreview(const TDeviceProperties& document, TDeviceLink& link);

// Narrows a plan to the rows that change and the I/O tables that differ from the
// device's; the steps around them (main switch, application menu, configured mark) stay.
void RestrictPlanToChanges(TWritePlan& plan, const TWritePreview& preview);

// A row the device holds otherwise than it was written.
struct TWriteDifference {
  int Label = -1;
  QString Code;
  QString Caption;
  QString Unit;
  QString CatalogueUnit;
  TRowValueTexts Written;
  TRowValueTexts Read;
};

// Reads the written rows back from the device and lists those it holds otherwise
// (clamped, refused, changed by another setting). An operation error when the read fails.
std::vector<TWriteDifference> VerifyWrite(const TWritePlan& plan, TDeviceLink& link);

// Who and what a write went to, for the write log.
struct TWriteTarget {
  TDeviceType Family = dtUnknown;
  QString Serial;
  QString Software;
  QString Hardware;
  QString CodeNumber;
  QString Link;  // the serial port, or "address:port"
  int DeviceId = 0;
  QString File;
};

// The link's part of a target: "/dev/ttyUSB0" or "192.168.1.20:502", and the device ID.
void SetTargetLink(TWriteTarget& target, const TDeviceLink& link);

// The log entry of a write that sent something: the rows written with the device's
// values before (when read), the failures (empty: written), the read-back (nothing when
// there was none).
TWriteLogEntry MakeWriteLogEntry(const TWriteTarget& target, const TWritePlan& plan, const TWritePreview& preview,
                                 const QStringList& failures,
                                 const std::optional<std::vector<TWriteDifference>>& differences);

// "Written and verified" / "Written; n rows differ".
QString VerifiedText(const std::vector<TWriteDifference>& differences);

}  // namespace kv
