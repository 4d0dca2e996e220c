// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/network_scan.h"

namespace kv {

void TNetworkScan::Run(quint32 first, quint32 last) {
  FStopped = false;
  FRunning = true;
  FProbes = 0;
  FFound.clear();
  const quint32 remembered = FConnection.DeviceAddress();
  // The same address as before must be probed, not taken as known.
  FConnection.SetForceAddressCheck(true);
  struct TRestore {
    TNetworkScan* Scan;
    quint32 Address;
    ~TRestore() {
      Scan->FConnection.SetDeviceAddress(Address);
      Scan->FConnection.SetForceAddressCheck(false);
      Scan->FRunning = false;
    }
  } restore{this, remembered};
  for (quint64 a = first; a <= last; ++a) {
    Pump();
    if (FStopped) break;
    const quint32 address = quint32(a);
    const QString text = FConnection.DeviceAddressToStr(address);
    if (OnProbe) OnProbe(address, text);
    Pump();
    // A Stop pressed while the label changed still spares this address.
    if (FStopped) break;
    ++FProbes;
    FConnection.SetDeviceAddress(address);
    if (FConnection.Connected() && FConnection.ValidDeviceType()) {
      FFound << text;
      if (OnFound) OnFound(text);
    }
    if (OnProbed) OnProbed(address);
  }
}

quint32 TNetworkScan::GetAddress(int index) const {
  if (index < 0 || index >= FFound.size()) return 0;
  return FConnection.StrToDeviceAddress(FFound[index]);
}

}  // namespace kv
