// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/pages/frame_air_temperature_control.h"

namespace kv {

// Built from the "Air temperature control" table entry alone, with no widgets of its own.
TFrameAirTemperatureControl::TFrameAirTemperatureControl(QWidget* parent) : TFrameRDC210GroupedPage(QStringLiteral("Air temperature control"), parent) {}

}  // namespace kv
