// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "screens/rdc210/pages/rdc210_grouped_page.h"

namespace kv {

// The alarm settings page: the priority of every alarm, the critical alarm and the valve
// alarms. The HeatTip and TrimFeed alarms exist on the RDC260 only.
class TFrameAlarmSettings : public TFrameRDC210GroupedPage {
  Q_OBJECT
 public:
  explicit TFrameAlarmSettings(QWidget* parent = nullptr);

  void SetDeviceProperties(TDeviceProperties* properties) override;
  void ShowTrimFeed(bool show);

 protected:
  void AfterSetup() override;
};

}  // namespace kv
