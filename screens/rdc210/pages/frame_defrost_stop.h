// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "screens/rdc210/pages/rdc210_grouped_page.h"

namespace kv {

// The defrost stop page: how a defrost ends. Its rows and groups come from the page table alone.
class TFrameDefrostStop : public TFrameRDC210GroupedPage {
  Q_OBJECT
 public:
  explicit TFrameDefrostStop(QWidget* parent = nullptr);
};

}  // namespace kv
