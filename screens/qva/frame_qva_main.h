// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "screens/frame_plain_parameters.h"

namespace kv {

// The device frame of the QVA valve actuator.
class TFrameQVAMain : public TFramePlainParameters {
  Q_OBJECT
 public:
  explicit TFrameQVAMain(QWidget* parent = nullptr);
};

}  // namespace kv
