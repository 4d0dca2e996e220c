// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/identify.h"
#include "model/translate_qt.h"

#include <QDate>

#include <memory>

#include "base/translate.h"
#include "devices/device_family_registry.h"
#include "model/process_state.h"
#include "modbus/device_info_handler.h"

namespace kv {

namespace {
// The probe gives up quickly, so that a scan or a missing device costs little.
constexpr int kFastDetectionTimeoutMs = 100;
}  // namespace

// Clears the handler's type ID before probing, so an earlier value cannot be reported.
int ProbeDeviceType(TModbusConnectionHandler& link) {
  TDeviceTypeHandler type(&link);
  type.ClearDeviceTypeID();
  // The short RS485 timers apply only to the type download and are reset right after it; otherwise
  // later reads would keep the fast timing. The wait result is not checked; HasErrors decides.
  link.FastRS485ConnectionTimers(kFastDetectionTimeoutMs);
  type.DownloadDeviceType();
  WaitForTransactionsToFinish(type, 10000);
  link.ResetRS485ConnectionTimers();
  if (type.HasErrors()) return 0;
  return type.DeviceTypeID();
}

TDeviceIdentity IdentifyDevice(TDeviceLink& link, bool requireSupported) {
  TDeviceIdentity id;
  id.TypeID = ProbeDeviceType(link.Handler());
  // A type ID of 0 or below counts as no answer.
  if (id.TypeID <= 0) throw EOperationError(osDevice, QStringLiteral("no device answers: %1").arg(link.DeviceText()));
  id.Family = FamilyOfTypeID(id.TypeID);
  // With requireSupported false, an unknown family goes on, and CreateInfoHandler is given
  // dtUnknown.
  if (id.Family == dtUnknown && requireSupported)
    throw EOperationError(
        osDevice, QStringLiteral("%1 is no supported device (device type %2)").arg(link.DeviceText()).arg(id.TypeID));
  std::unique_ptr<TDeviceInfoHandler> info = CreateInfoHandler(id.Family, &link.Handler());
  info->DownloadDeviceInfo();
  WaitOrFail(*info, link, QStringLiteral("reading the information block"), 20000);
  info->FillInfoToLists(id.InfoHeaders, id.InfoValues, id.TypeID);
  id.SWVersion = info->SWVersion();
  id.HWVersion = info->HWVersion();
  id.SerialNumber = info->SerialNumber();
  id.CodeNumber = info->CodeNumber();
  id.Major = info->MajorVer();
  id.Minor = info->MinorVer();
  // Only the QVA's info handler supplies a production date, so for other families ProductionDate
  // stays empty.
  if (auto* q = dynamic_cast<TQVAInfoHandler*>(info.get())) {
    const QDate d = q->QVAInfo()->ProductionQDate();
    if (d.isValid()) id.ProductionDate = d.toString(Qt::ISODate);
    // A QVA always gets its production-date line, also when its serial number block
    // holds no valid week date.
    if (!id.InfoHeaders.contains(TrQ("Production date"))) {
      id.InfoHeaders << TrQ("Production date");
      id.InfoValues << QStringLiteral("-");
    }
  }
  return id;
}

TDeviceIdentity IdentifyForTransfer(TDeviceLink& link, TDeviceType expected) {
  TDeviceIdentity id = IdentifyDevice(link, true);
  if (expected != dtUnknown && id.Family != expected)
    throw EOperationError(osDevice, QStringLiteral("the %1 is a %2, not a %3")
                                        .arg(link.DeviceText(), FamilyName(id.Family), FamilyName(expected)));
  // Starts from the newest version the family supports; a block that reports major 0 keeps it.
  int major = 0, minor = 0;
  NewestSupportedVersion(id.Family, major, minor);
  // A block without a version counts as the newest supported one.
  if (id.Major > 0) {
    // Refuses a major above the newest, or the same major with a higher minor. Worked: with newest
    // 1.72, a block of 1.80 is refused, and 1.65 is taken as 1.65.
    if (id.Major > major || (id.Major == major && id.Minor > minor))
      throw EOperationError(osDevice,
                            QStringLiteral("%1: %2 %3")
                                .arg(link.DeviceText(),
                                     TrQ("Device software newer than expected. Please update"),
                                     QStringLiteral("Kelvanto")));
    major = id.Major;
    minor = id.Minor;
  }
  id.Version = TDeviceVersion{major, minor};
  // The process-wide version and the online flag change only after every check passed, so a
  // refused device leaves both as they were.
  SetCurrentDeviceVersion(id.Version);
  SetOffline(false);
  return id;
}

bool ReadUnknownDeviceInfo(TDeviceLink& link, QStringList& headers, QStringList& values) {
  // Unlike IdentifyDevice, this reports a missing device as false instead of throwing.
  const int typeID = ProbeDeviceType(link.Handler());
  if (typeID <= 0) return false;
  // A device of no known family gets the controllers' block; a QVA has its own.
  std::unique_ptr<TDeviceInfoHandler> info = CreateInfoHandler(FamilyOfTypeID(typeID), &link.Handler());
  info->DownloadDeviceInfo();
  QStringList failures;
  // The gathered failure lines are not passed on; the caller only learns false.
  if (!WaitForStep(*info, link, QStringLiteral("reading the information block"), 20000, failures)) return false;
  // Fills fresh lists and then assigns them, so the caller's earlier entries are replaced, not
  // mixed in.
  QStringList h, v;
  info->FillInfoToLists(h, v, typeID);
  headers = h;
  values = v;
  return true;
}

}  // namespace kv
