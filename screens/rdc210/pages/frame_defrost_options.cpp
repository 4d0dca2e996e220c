// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/pages/frame_defrost_options.h"

namespace kv {

// Built from the "Defrost options" table entry; ValidInputs checks its order rules.
TFrameDefrostOptions::TFrameDefrostOptions(QWidget* parent) : TFrameRDC210GroupedPage(QStringLiteral("Defrost options"), parent) {}

}  // namespace kv
