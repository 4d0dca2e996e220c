// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/pages/frame_alarm_settings.h"

#include "devices/device_properties.h"
#include "devices/rdc210/rdc210_labels.h"

namespace kv {

TFrameAlarmSettings::TFrameAlarmSettings(QWidget* parent)
    : TFrameRDC210GroupedPage(QStringLiteral("Alarm settings"), parent) {}

// Re-runs AfterSetup so that the TrimFeed rows follow the type of the newly given device.
void TFrameAlarmSettings::SetDeviceProperties(TDeviceProperties* properties) {
  TFrameRDC210GroupedPage::SetDeviceProperties(properties);
  AfterSetup();
}

// Only an RDC260 shows the TrimFeed rows; with no device properties they are hidden.
void TFrameAlarmSettings::AfterSetup() {
  TDeviceProperties* d = DeviceProperties();
  ShowTrimFeed(d && d->FDeviceType == dtRDC260);
}

// The four TrimFeed alarm rows, A92, A93, A95 and A96, are shown or hidden together.
void TFrameAlarmSettings::ShowTrimFeed(bool show) {
  // Hidden rows take no place: the groups below move up.
  for (int row : {rdc210::A92, rdc210::A93, rdc210::A95, rdc210::A96}) SetRowHidden(row, !show);
}

}  // namespace kv
