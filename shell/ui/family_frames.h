// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QWidget>

#include "devices/device_properties.h"

namespace kv {

class TDeviceLink;
class TFrameDeviceBase;

// A new device frame for a family, not yet set up. link: the link reads and writes go
// over (not owned), for frames that take it directly.
TFrameDeviceBase* CreateFamilyFrame(TDeviceType type, QWidget* parent, TDeviceLink* link);

}  // namespace kv
