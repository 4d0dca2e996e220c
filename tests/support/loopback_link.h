// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "base/ini_file.h"
#include "modbus/modbus_connection_handler.h"

namespace kv::test {

// The link of a test against kelvanto-devsim on loopback TCP: default settings, the
// simulator's port, one second for every time-out.
inline void UseLoopbackTcp(TModbusConnectionHandler& handler, quint16 port) {
  handler.LoadFromIni(TIniFile());
  handler.SetModbusConnectionType(mctTCPIP);
  handler.SetTCPIPPort(port);
  handler.SetConnectionTimeout(1000);
  handler.SetReadTimeout(1000);
  handler.SetTimeout(1000);
}

}  // namespace kv::test
