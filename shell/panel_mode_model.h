// SPDX-License-Identifier: GPL-3.0-or-later
// What the main window decides around its multiple-device ("panel") mode, kept free of
// widgets: the device list and captions, which controls are enabled, the questions, the
// device list after the multi-device set-up, and what a panel operation does with the
// selection.
#pragma once
#include <QString>
#include <QStringList>

#include <vector>

#include "devices/device_properties_list.h"

namespace kv {

// "Device 1" .. "Device n".
QStringList PanelDeviceEntries(int count);

// The read and write captions: "Read settings from all RDC 210" in panel mode,
// "Read settings from RDC 210" otherwise.
QString ReadSettingsCaption(const QString& deviceName, bool allDevices);
QString WriteSettingsCaption(const QString& deviceName, bool allDevices);

// The one question before every device of the list is written.
QString WriteAllMainSwitchQuestion();

// Which device controls are enabled for a connection state.
struct TPanelEnabling {
  bool ReadWrite = false;       // the read and write actions
  bool SelectedDevice = false;  // the two single-device buttons and the global main switch
  bool CopyCompare = false;     // copy and compare of the configured devices
};
// `connected`: a device of the family answers; `wrongSW`: its software is not the one
// in use; `transferRunning`: an all-devices read or write is busy (everything waits).
TPanelEnabling PanelEnabling(bool connected, bool wrongSW, bool panelMode, bool transferRunning);

// The list after the multi-device set-up confirmed `addresses.size()` devices: devices
// are removed from the end or added until the count fits, and device i takes address i.
// False when the family's factory could not add a device.
bool ApplyMultiConfig(TDevicePropertiesList& devices, const std::vector<quint32>& addresses);

// The addresses of the configured devices, in list order.
std::vector<quint32> DeviceAddresses(const TDevicePropertiesList& devices);

}  // namespace kv
