// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "screens/rdc210/pages/rdc210_grouped_page.h"

namespace kv {

// The defrost options page: the defrost method and coordinated defrost. The valve timings must keep their order.
class TFrameDefrostOptions : public TFrameRDC210GroupedPage {
  Q_OBJECT
 public:
  explicit TFrameDefrostOptions(QWidget* parent = nullptr);
  bool ValidInputs() override { return CheckOrderRules(); }
};

}  // namespace kv
