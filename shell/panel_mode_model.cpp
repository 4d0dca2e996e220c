// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/panel_mode_model.h"

#include "model/translate_qt.h"
#include "tools/copy_rules.h"

namespace kv {

QStringList PanelDeviceEntries(int count) { return CopyToolEntries(count); }

QString ReadSettingsCaption(const QString& deviceName, bool allDevices) {
  return (allDevices ? TrQ("Read settings from all") : TrQ("Read settings from")) + QLatin1Char(' ') + deviceName;
}

QString WriteSettingsCaption(const QString& deviceName, bool allDevices) {
  return (allDevices ? TrQ("Write settings to all") : TrQ("Write settings to")) + QLatin1Char(' ') + deviceName;
}

QString WriteAllMainSwitchQuestion() {
  return TrQ("All controllers will automatically have their Main switch turned off (if they are on).") +
         QLatin1Char('\n') +
         TrQ("Note: Kelvanto will NOT turn Main switch On again when the Write process is finished.") +
         QLatin1Char('\n') + TrQ("Do you want to continue?");
}

TPanelEnabling PanelEnabling(bool connected, bool wrongSW, bool panelMode, bool transferRunning) {
  TPanelEnabling e;
  // During a transfer every control stays disabled: the struct is returned with all its false
  // defaults.
  if (transferRunning) return e;
  // Reading and writing need a connected device running the expected software; the single-device
  // controls also need panel mode.
  e.ReadWrite = connected && !wrongSW;
  e.SelectedDevice = connected && panelMode;
  // Copy and compare work on the configured devices alone: no link needed.
  e.CopyCompare = panelMode;
  return e;
}

bool ApplyMultiConfig(TDevicePropertiesList& devices, const std::vector<quint32>& addresses) {
  // Example: with three devices and addresses {5, 7}, the last device is deleted, then device 0
  // takes 5 and device 1 takes 7. When AddDevice fails, the devices added so far stay and no
  // address is assigned.
  const int n = int(addresses.size());
  while (devices.Count() > n) devices.Delete(devices.Count() - 1);
  while (devices.Count() < n)
    if (!devices.AddDevice()) return false;
  for (int i = 0; i < n; ++i) devices.Items(i)->FDeviceAddress = addresses[size_t(i)];
  return true;
}

std::vector<quint32> DeviceAddresses(const TDevicePropertiesList& devices) {
  std::vector<quint32> out;
  // Items(i) is read in index order, so feeding the result back into ApplyMultiConfig leaves the
  // addresses as they are.
  for (int i = 0; i < devices.Count(); ++i) out.push_back(devices.Items(i)->FDeviceAddress);
  return out;
}

}  // namespace kv
