// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/copy_rules.h"
#include "model/translate_qt.h"

#include <algorithm>

#include "base/translate.h"

namespace kv {

QString DeviceEntryName(int n) { return TrQ("Device") + QLatin1Char(' ') + QString::number(n); }

std::vector<quint32> InitialDeviceAddresses(const std::vector<quint32>& configured) {
  std::vector<quint32> out = configured;
  quint32 highest = 0;
  // Configured addresses are all kept; only missing rows are added: {5} gives {5, 6}, and an empty
  // list gives {1, 2}.
  for (quint32 a : out) highest = std::max(highest, a);
  while (out.size() < 2) out.push_back(++highest);
  return out;
}

std::vector<quint32> ResizeDeviceAddresses(std::vector<quint32> addresses, int count) {
  count = std::clamp(count, 0, kMaxMultiDevices);
  // New rows start at 0 and are then filled like empty ones: {3, 0, 7} with count 4 gives {3, 4,
  // 7, 8}.
  addresses.resize(size_t(count), 0);
  quint32 highest = 0;
  for (quint32& a : addresses) {
    if (a == 0) a = highest + 1;
    highest = std::max(highest, a);
  }
  return addresses;
}

QStringList CopyToolEntries(int count) {
  QStringList out;
  for (int n = 1; n <= count; ++n) out << DeviceEntryName(n);
  return out;
}

void CopyDeviceSettings(TDevicePropertiesList& devices, int source, std::vector<bool>& checked, QStringList& entries) {
  // An invalid source returns before the checks are cleared.
  if (source < 0 || source >= devices.Count()) return;
  const TDeviceProperties* from = devices.Items(source);
  // Stops at the shorter of the device list and the check list, so extra checks are ignored.
  for (int t = 0; t < devices.Count() && size_t(t) < checked.size(); ++t) {
    if (!checked[size_t(t)] || t == source) continue;
    devices.Items(t)->AssignValues(*from);
    // The entry label names both devices counted from 1: target 1 with source 0 reads "Device 2 =
    // Device 1".
    if (t < entries.size()) entries[t] = DeviceEntryName(t + 1) + QStringLiteral(" = ") + DeviceEntryName(source + 1);
  }
  // A second press copies nothing until targets are checked again.
  std::fill(checked.begin(), checked.end(), false);
}

}  // namespace kv
