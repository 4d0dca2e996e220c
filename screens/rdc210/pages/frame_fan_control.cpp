// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/pages/frame_fan_control.h"

namespace kv {

// The name "Fan control" selects the groups and tabs, and yields object name FrameFancontrol.
TFrameFanControl::TFrameFanControl(QWidget* parent) : TFrameRDC210GroupedPage(QStringLiteral("Fan control"), parent) {}

}  // namespace kv
