// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "screens/frame_plain_parameters.h"

namespace kv {

class TDeviceLink;

// The device frame of the QVA valve actuator.
class TFrameQVAMain : public TFramePlainParameters {
  Q_OBJECT
 public:
  explicit TFrameQVAMain(QWidget* parent = nullptr);
};

// The main window's way to a QVA frame, not yet set up. link: the link the frame talks
// over (not owned).
TFrameDeviceBase* CreateQVAFrame(QWidget* parent, TDeviceLink* link);

}  // namespace kv
