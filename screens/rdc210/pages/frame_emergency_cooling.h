// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "screens/rdc210/pages/rdc210_grouped_page.h"

namespace kv {

// The emergency cooling page: what the controller does on a sensor error. Its rows and groups come from the page table alone.
class TFrameEmergencyCooling : public TFrameRDC210GroupedPage {
  Q_OBJECT
 public:
  explicit TFrameEmergencyCooling(QWidget* parent = nullptr);
};

}  // namespace kv
