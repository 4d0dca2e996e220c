// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/pages/frame_defrost_stop.h"

namespace kv {

// Built from the "Defrost stop" table entry alone, with no widgets of its own.
TFrameDefrostStop::TFrameDefrostStop(QWidget* parent) : TFrameRDC210GroupedPage(QStringLiteral("Defrost stop"), parent) {}

}  // namespace kv
