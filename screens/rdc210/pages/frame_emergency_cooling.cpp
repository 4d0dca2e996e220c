// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/pages/frame_emergency_cooling.h"

namespace kv {

// Built from the "Emergency cooling" table entry alone; the base class adds every widget.
TFrameEmergencyCooling::TFrameEmergencyCooling(QWidget* parent) : TFrameRDC210GroupedPage(QStringLiteral("Emergency cooling"), parent) {}

}  // namespace kv
