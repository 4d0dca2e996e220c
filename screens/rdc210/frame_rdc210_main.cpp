// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/frame_rdc210_main.h"

namespace kv {

TFrameRDC210Main::TFrameRDC210Main(QWidget* parent) : TFramePlainParameters(parent) {}

TFrameRDC260Main::TFrameRDC260Main(QWidget* parent) : TFrameRDC210Main(parent) {}

TFrameDeviceBase* CreateRDC210Frame(TDeviceType type, QWidget* parent, TDeviceLink* link) {
  TFrameRDC210Main* frame = type == dtRDC260 ? new TFrameRDC260Main(parent) : new TFrameRDC210Main(parent);
  frame->Link = link;
  return frame;
}

}  // namespace kv
