// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>
#include <functional>
#include <vector>

#include "devices/device_properties.h"
#include "operations/device_link.h"

namespace kv {

// A supported device found by a scan.
struct TScanHit {
  quint32 Address = 0;
  int TypeID = 0;
  TDeviceType Family = dtUnknown;
};

// Probes every address from `from` to `to` (serial IDs, or IPv4 numbers on TCP) with
// the fast detection timing and lists the supported devices that answer. `stop`, when
// set (from a callback or another thread), ends the scan before the next address;
// `onFound` hears of each device as it is found. Afterwards the link is connected to its
// address of before again.
std::vector<TScanHit> ScanAddresses(TDeviceLink& link, quint32 from, quint32 to, const std::atomic_bool* stop = nullptr,
                                    const std::function<void(const TScanHit&)>& onFound = {});

}  // namespace kv
