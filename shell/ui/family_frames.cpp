// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ui/family_frames.h"

#include "screens/qva/frame_qva_main.h"
#include "screens/rdc210/frame_rdc210_main.h"

namespace kv {

TFrameDeviceBase* CreateFamilyFrame(TDeviceType type, QWidget* parent, TDeviceLink* link) {
  TFramePlainParameters* frame = nullptr;
  switch (type) {
    case dtRDC260: frame = new TFrameRDC260Main(parent); break;
    case dtQVA: frame = new TFrameQVAMain(parent); break;
    default: frame = new TFrameRDC210Main(parent); break;
  }
  frame->Link = link;
  return frame;
}

}  // namespace kv
