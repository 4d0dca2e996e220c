// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/device_scan.h"

#include "devices/device_family_registry.h"
#include "operations/identify.h"

namespace kv {

std::vector<TScanHit> ScanAddresses(TDeviceLink& link, quint32 from, quint32 to, const std::atomic_bool* stop,
                                    const std::function<void(const TScanHit&)>& onFound) {
  std::vector<TScanHit> found;
  const quint32 remembered = link.Address();
  bool moved = false;
  for (quint64 a = from; a <= to; ++a) {
    if (stop && stop->load()) break;
    const quint32 addr = quint32(a);
    link.Progress(QStringLiteral("Scanning %1...").arg(link.AddressText(addr)));
    moved = true;
    if (!link.ConnectTo(addr)) continue;
    const int type = ProbeDeviceType(link.Handler());
    const TDeviceType family = FamilyOfTypeID(type);
    if (family == dtUnknown) continue;
    found.push_back({addr, type, family});
    if (onFound) onFound(found.back());
  }
  // Back to the device the link was on, as after any scan (also a stopped one).
  if (moved) link.ConnectTo(remembered);
  return found;
}

}  // namespace kv
