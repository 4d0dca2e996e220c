// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "screens/rdc210/pages/rdc210_grouped_page.h"

namespace kv {

// The external reference page: offsets of the thermostat or media reference from outside signals. The signal ranges must keep their order.
class TFrameExternalReference : public TFrameRDC210GroupedPage {
  Q_OBJECT
 public:
  explicit TFrameExternalReference(QWidget* parent = nullptr);
  bool ValidInputs() override { return CheckOrderRules(); }
};

}  // namespace kv
