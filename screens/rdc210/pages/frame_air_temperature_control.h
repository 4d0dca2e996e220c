// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "screens/rdc210/pages/rdc210_grouped_page.h"

namespace kv {

// The air temperature page: thermostat, evaporation pressure control, PWM liquid control and the air and product alarms. Its rows and groups come from the page table alone.
class TFrameAirTemperatureControl : public TFrameRDC210GroupedPage {
  Q_OBJECT
 public:
  explicit TFrameAirTemperatureControl(QWidget* parent = nullptr);
};

}  // namespace kv
