// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/pages/frame_miscellaneous.h"

namespace kv {

// The name "Miscellaneous" selects the page's groups and tabs and yields object name
// FrameMiscellaneous.
TFrameMiscellaneous::TFrameMiscellaneous(QWidget* parent) : TFrameRDC210GroupedPage(QStringLiteral("Miscellaneous"), parent) {}

}  // namespace kv
