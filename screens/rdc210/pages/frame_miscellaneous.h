// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "screens/rdc210/pages/rdc210_grouped_page.h"

namespace kv {

// The page of miscellaneous settings: alarm relay, cable compensation, main switch input, gas transmitter, sensor checks. Its rows and groups come from the page table alone.
class TFrameMiscellaneous : public TFrameRDC210GroupedPage {
  Q_OBJECT
 public:
  explicit TFrameMiscellaneous(QWidget* parent = nullptr);
};

}  // namespace kv
