// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QStringList>

#include "devices/device_properties.h"
#include "operations/device_link.h"

namespace kv {

// Reads the four I/O tables and takes each one that fits the functions visible now; a
// table that does not fit is replaced by the default assignment, and the program's
// message about it is added to `messages`. An operation error when a read fails.
void ReadIOConfiguration(TDeviceProperties& props, TDeviceLink& link, QStringList& messages);

// Downloads a device's settings into `props` (its handlers are pointed at the link), and
// its I/O assignment when the family has one. The device's version must be current and
// any access the family needs obtained. Returns the I/O messages; an operation error
// when a read fails.
QStringList ReadSettings(TDeviceProperties& props, TDeviceLink& link);

}  // namespace kv
