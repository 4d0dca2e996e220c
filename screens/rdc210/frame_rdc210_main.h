// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "screens/frame_plain_parameters.h"

namespace kv {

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

}  // namespace kv
