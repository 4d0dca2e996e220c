// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>

#include <vector>

#include "devices/device_properties_list.h"

namespace kv {

// The rules of the multi-device setup and of the copy tool, without their dialogs.

// "Device 3" for n = 3 (counted from 1).
QString DeviceEntryName(int n);

// Bounds of the multi-device setup's device count.
inline constexpr int kMaxMultiDevices = 125;

// The addresses the multi-device setup opens with: the configured ones, and at least two
// rows; rows beyond the configured devices continue after the highest address so far.
std::vector<quint32> InitialDeviceAddresses(const std::vector<quint32>& configured);

// The addresses after the count changed: rows beyond it go; going down the rows, an
// empty row (address 0, also a text that did not convert) gets the highest address seen
// so far + 1. The count is kept within 0 .. kMaxMultiDevices.
std::vector<quint32> ResizeDeviceAddresses(std::vector<quint32> addresses, int count);

// The copy tool's entries at opening: "Device 1" .. "Device n".
QStringList CopyToolEntries(int count);

// Copies the settings of device `source` onto every checked device other than it (every
// parameter that is neither read-only nor unique per device, and the I/O assignment),
// names each copied entry "Device t = Device s", and unchecks every entry. Nothing
// happens without a valid source.
void CopyDeviceSettings(TDevicePropertiesList& devices, int source, std::vector<bool>& checked, QStringList& entries);

}  // namespace kv
