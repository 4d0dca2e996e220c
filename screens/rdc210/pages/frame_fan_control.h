// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "screens/rdc210/pages/rdc210_grouped_page.h"

namespace kv {

// The fan control page. Its rows and groups come from the page table alone.
class TFrameFanControl : public TFrameRDC210GroupedPage {
  Q_OBJECT
 public:
  explicit TFrameFanControl(QWidget* parent = nullptr);
};

}  // namespace kv
