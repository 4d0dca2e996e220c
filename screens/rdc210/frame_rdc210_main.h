// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "devices/device_properties.h"
#include "screens/frame_plain_parameters.h"

namespace kv {

class TDeviceLink;

// The device frame of the RDC210 evaporator controller.
class TFrameRDC210Main : public TFramePlainParameters {
  Q_OBJECT
 public:
  explicit TFrameRDC210Main(QWidget* parent = nullptr);
};

// The RDC260 variant: its own name and picture.
class TFrameRDC260Main : public TFrameRDC210Main {
  Q_OBJECT
 public:
  explicit TFrameRDC260Main(QWidget* parent = nullptr);
};

// The main window's way to a frame of this family (dtRDC210 or dtRDC260), not yet set up.
// link: the link the frame talks over (not owned).
TFrameDeviceBase* CreateRDC210Frame(TDeviceType type, QWidget* parent, TDeviceLink* link);

}  // namespace kv
