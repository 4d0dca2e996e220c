// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/pages/frame_external_reference.h"

namespace kv {

// The page name selects this page's groups, tabs and order rules and yields the object name
// FrameExternalreference.
TFrameExternalReference::TFrameExternalReference(QWidget* parent) : TFrameRDC210GroupedPage(QStringLiteral("External reference"), parent) {}

}  // namespace kv
