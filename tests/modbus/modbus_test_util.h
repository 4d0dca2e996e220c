// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "modbus/modbus_connection_handler.h"
#include "modbus/transaction_wait.h"
#include "tests/support/test_support.h"

namespace kv::test {

// Short time-outs keep the failure cases quick.
inline std::unique_ptr<TModbusConnectionHandler> MakeTcpLink(quint16 port) {
  // Each call builds a new handler that the caller owns; the read and overall time-outs are both
  // 250, so a failing request ends quickly.
  auto link = std::make_unique<TModbusConnectionHandler>();
  link->SetModbusConnectionType(mctTCPIP);
  link->SetTCPIPPort(port);
  link->SetServerAddress(0x7F000001);
  link->SetReadTimeout(250);
  link->SetTimeout(250);
  return link;
}

inline std::unique_ptr<TModbusConnectionHandler> MakeRtuLink(const QString& device, quint8 server) {
  auto link = std::make_unique<TModbusConnectionHandler>();
  link->SetModbusConnectionType(mctRS485);
  link->SetSerialPort(device);
  // Ordinal 9 is 38400, the rate the dialog tests find on a pseudo-terminal once the port is open.
  link->SetBaudRate(9);
  link->SetParity(0);  // pseudo-terminals cannot keep parity
  link->SetReceiveTimeout(250);
  link->SetSendTimeout(250);
  // One retry keeps a failing request from being repeated for long.
  link->SetMaxRetries(1);
  // Here the address is the unit number that requests go to, not the host that MakeTcpLink sets.
  link->SetServerAddress(server);
  return link;
}

// What the completion callbacks delivered.
struct TCompletion {
  TTransactionInfo Info;
  int Function = 0;
  QVector<quint16> Values;
  quint16 Start = 0;
  int Count = 0;
};

// Completions that record what they deliver, one per request.
class TRecorder {
 public:
  // Only a pointer to the caller's vector is kept, so that vector must outlive every callback
  // handed out.
  explicit TRecorder(std::vector<TCompletion>& out) : FOut(&out) {}
  TOnHoldingRegistersRead Read() const {
    // Each callback copies the pointer, so it stays usable after the recorder itself is gone.
    return [o = FOut](const TTransactionInfo& i, const QVector<quint16>& v, int n, quint16 s) {
      // The function code 3 tells reads apart from writes; Values holds the words, Start the first
      // register and Count the number.
      o->push_back({i, 3, v, s, n});
    };
  }
  TOnSingleRegisterWrite Single() const {
    // A single write is stored as one value at register r, with Count 1 and function code 6.
    return [o = FOut](const TTransactionInfo& i, quint16 v, quint16 r) { o->push_back({i, 6, {v}, r, 1}); };
  }
  TOnMultipleRegistersWrite Multiple() const {
    return [o = FOut](const TTransactionInfo& i, const QVector<quint16>& v, int n, quint16 s) {
      o->push_back({i, 16, v, s, n});
    };
  }
  TOnMultipleRegistersReadWrite ReadWrite() const {
    // Only the read half of a read/write (code 23) is kept; the written words, count and start are
    // dropped.
    return [o = FOut](const TTransactionInfo& i, const QVector<quint16>&, int, quint16, const QVector<quint16>& r,
                      int rn, quint16 rs) { o->push_back({i, 23, r, rs, rn}); };
  }

 private:
  std::vector<TCompletion>* FOut;
};

}  // namespace kv::test
