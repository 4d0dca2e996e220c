// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ui/family_frames.h"

#include "screens/qva/frame_qva_main.h"
#include "screens/rdc210/frame_rdc210_main.h"

namespace kv {

// dtQVA gets its own frame; every other type, dtUnknown included, gets the controller frame, with
// dtRDC260 passed through and anything else taken as dtRDC210.
TFrameDeviceBase* CreateFamilyFrame(TDeviceType type, QWidget* parent, TDeviceLink* link) {
  if (type == dtQVA) return CreateQVAFrame(parent, link);
  return CreateRDC210Frame(type == dtRDC260 ? dtRDC260 : dtRDC210, parent, link);
}

}  // namespace kv
