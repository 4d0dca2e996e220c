// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <modbus/modbus.h>

#include <QThread>
#include <QtGlobal>
#include <chrono>
#include <cstdint>
#include <vector>

// A plain libmodbus TCP client of the simulator that closes itself: the tests look at the
// simulated controllers through it, independently of the program's own link.
namespace kv::simtest {

struct TClient {
  explicit TClient(quint16 port, const char* host = "127.0.0.1", int timeoutSec = 2)
      : Ctx(modbus_new_tcp(host, port)) {
    modbus_set_response_timeout(Ctx, timeoutSec, 0);
    Connected = modbus_connect(Ctx) == 0;
  }
  ~TClient() {
    modbus_close(Ctx);
    modbus_free(Ctx);
  }
  TClient(const TClient&) = delete;
  TClient& operator=(const TClient&) = delete;

  // The word, or -1 with errno set.
  int Read(int addr) {
    uint16_t v = 0;
    return modbus_read_registers(Ctx, addr, 1, &v) == 1 ? v : -1;
  }
  uint32_t Read32(int addr) {
    uint16_t v[2] = {};
    return modbus_read_registers(Ctx, addr, 2, v) == 2 ? (uint32_t(v[0]) << 16) | v[1] : 0;
  }
  bool Write(int addr, uint16_t v) { return modbus_write_register(Ctx, addr, v) == 1; }
  bool Write32(int addr, uint32_t v) {
    uint16_t w[2] = {uint16_t(v >> 16), uint16_t(v & 0xFFFF)};
    return modbus_write_registers(Ctx, addr, 2, w) == 2;
  }
  bool WriteMany(int addr, std::vector<uint16_t> v) {
    return modbus_write_registers(Ctx, addr, static_cast<int>(v.size()), v.data()) == static_cast<int>(v.size());
  }
  modbus_t* Ctx;
  bool Connected = false;
};

template <typename Pred>
bool WaitFor(Pred pred, int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    if (pred()) return true;
    QThread::msleep(50);
  }
  return pred();
}

}  // namespace kv::simtest
