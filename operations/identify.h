// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>

#include "devices/device_properties.h"
#include "operations/device_link.h"

namespace kv {

// What the device-type register and the information block said.
struct TDeviceIdentity {
  int TypeID = 0;
  TDeviceType Family = dtUnknown;
  QStringList InfoHeaders, InfoValues;  // the lines of the information grid
  QString SWVersion, HWVersion, SerialNumber, CodeNumber, ProductionDate;
  int Major = 0, Minor = 0;             // the block's version; 0 when it reports none
  // The version the device is handled as (IdentifyForTransfer): the block's, or the
  // newest supported one when the block reports none.
  TDeviceVersion Version;
};

// Probes the device-type register with the fast detection timing: the type id, or 0 when
// nothing answered.
int ProbeDeviceType(TModbusConnectionHandler& link);
// Probes the type and reads the information block; an operation error when nothing (or,
// with `requireSupported`, no supported device) answered.
TDeviceIdentity IdentifyDevice(TDeviceLink& link, bool requireSupported = true);
// IdentifyDevice, then the block's version becomes the identity's Version and the active
// device's version (descriptions made afterwards start with it). A device of another
// family than `expected` (unless dtUnknown) or newer than supported is refused.
TDeviceIdentity IdentifyForTransfer(TDeviceLink& link, TDeviceType expected);
// The information block of a device of any type (unsupported ones get the controllers'
// block): false when
// nothing answered or the block could not be read; then the lists stay as they were.
bool ReadUnknownDeviceInfo(TDeviceLink& link, QStringList& headers, QStringList& values);

}  // namespace kv
