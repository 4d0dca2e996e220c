// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "tools/network_scan.h"

namespace kv {

class TFrameDeviceConnection;
class TModbusConnectionHandler;

// The network scan walks the connection page through the addresses, as the user would
// by typing each one: the page connects and identifies what answers.
class TConnectionScan : public IScanConnection {
 public:
  TConnectionScan(TFrameDeviceConnection& page, TModbusConnectionHandler& handler) : FPage(page), FHandler(handler) {}
  bool Tcp() const override;
  quint32 DeviceAddress() const override;
  void SetDeviceAddress(quint32 address) override;
  bool Connected() const override;
  bool ValidDeviceType() const override;
  void SetForceAddressCheck(bool on) override;
  QString DeviceAddressToStr(quint32 address) const override;
  quint32 StrToDeviceAddress(const QString& text) const override;

 private:
  TFrameDeviceConnection& FPage;
  TModbusConnectionHandler& FHandler;
};

}  // namespace kv
