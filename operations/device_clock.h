// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDateTime>

#include "devices/device_properties.h"
#include "operations/device_link.h"

namespace kv {

// The device's clock (local time, as the device keeps it). An operation error when the
// family has no clock or the read fails.
QDateTime ReadDeviceClock(const TDeviceProperties& device, TDeviceLink& link);
// Sets the device's clock to `time` (the PC's local time when invalid) and reads it
// back; returns what the device says now.
QDateTime SetDeviceClock(const TDeviceProperties& device, TDeviceLink& link, QDateTime time = {});

}  // namespace kv
