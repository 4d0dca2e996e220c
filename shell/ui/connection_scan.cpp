// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ui/connection_scan.h"

#include "modbus/modbus_connection_handler.h"
#include "screens/frame_device_connection.h"

namespace kv {

// Only Tcp asks the Modbus handler; every other member below passes straight to the connection
// page, so the scan sees and changes exactly what the page shows.
bool TConnectionScan::Tcp() const { return FHandler.ModbusConnectionType() == mctTCPIP; }
quint32 TConnectionScan::DeviceAddress() const { return FPage.DeviceAddress(); }
// Setting the address here is the same as typing it on the page: the page connects to it and
// identifies the device.
void TConnectionScan::SetDeviceAddress(quint32 address) { FPage.SetDeviceAddress(address); }
bool TConnectionScan::Connected() const { return FPage.Connected(); }
bool TConnectionScan::ValidDeviceType() const { return FPage.ValidDeviceType(); }
void TConnectionScan::SetForceAddressCheck(bool on) { FPage.SetForceAddressCheck(on); }
QString TConnectionScan::DeviceAddressToStr(quint32 address) const { return FPage.DeviceAddressToStr(address); }
quint32 TConnectionScan::StrToDeviceAddress(const QString& text) const { return FPage.StrToDeviceAddress(text); }

}  // namespace kv
