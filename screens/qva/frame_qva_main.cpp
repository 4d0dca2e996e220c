// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/qva/frame_qva_main.h"

namespace kv {

TFrameQVAMain::TFrameQVAMain(QWidget* parent) : TFramePlainParameters(parent) {}

TFrameDeviceBase* CreateQVAFrame(QWidget* parent, TDeviceLink* link) {
  auto* frame = new TFrameQVAMain(parent);
  frame->Link = link;
  return frame;
}

}  // namespace kv
