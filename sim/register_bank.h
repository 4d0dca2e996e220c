// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kv::sim {

// The behaviour of a simulated device behind its registers. The bank calls it with
// FMutex held for the whole request, so a request sees and leaves a consistent device;
// the device's own clock takes the same mutex.
class IRegisterLogic {
 public:
  virtual ~IRegisterLogic() = default;
  // Called first for every request that reaches the device, answered or not.
  virtual void BeforeRequest() {}
  // False while the device does not answer at all (it restarts).
  virtual bool Answering() const { return true; }
  // Brings time-driven registers up to date before they are read.
  virtual void BeforeRead(uint16_t /*first*/, uint16_t /*count*/) {}
  // The exception code that refuses a write of these registers, 0 to accept it.
  virtual uint8_t CheckWrite(uint16_t /*first*/, const std::vector<uint16_t>& /*values*/) { return 0; }
  // Reacts to values that were just stored.
  virtual void AfterWrite(uint16_t /*first*/, const std::vector<uint16_t>& /*values*/) {}
  // Called once the reply of a request is built, so that what the device does next (a
  // restart) cannot swallow that reply.
  virtual void AfterAnswer() {}

  std::recursive_mutex FMutex;
};

// The holding registers of one simulated device. Only mapped registers exist: a
// request that touches any other register gets exception 02, as a real controller
// answers for addresses outside its map.
class TRegisterBank {
 public:
  TRegisterBank();
  TRegisterBank(const TRegisterBank& other);
  TRegisterBank& operator=(const TRegisterBank& other);

  void Map(uint16_t first, uint16_t last, uint16_t value);
  void MapAll(uint16_t value);
  bool IsMapped(uint16_t addr) const;
  // True when every register of [first, first + count) is mapped.
  bool RangeMapped(uint32_t first, uint32_t count) const;
  uint16_t Get(uint16_t addr) const;
  // Writes a mapped register; false (nothing written) for an unmapped one.
  bool Set(uint16_t addr, uint16_t value);

  // Answers one request PDU (function code and data, without address or checksum)
  // with the reply PDU, which is an exception reply when the request is not served,
  // and empty when the device gives no answer at all.
  std::vector<uint8_t> Process(const uint8_t* pdu, size_t length);

  // The device behaviour consulted by Process (not owned; nullptr: plain registers).
  void SetLogic(IRegisterLogic* logic) { FLogic = logic; }
  IRegisterLogic* Logic() const { return FLogic; }

 private:
  std::vector<uint8_t> ProcessLocked(const uint8_t* pdu, size_t length);
  // Stores a write after the logic accepted it; an exception code, or 0.
  uint8_t WriteChecked(uint16_t first, const std::vector<uint16_t>& values);

  IRegisterLogic* FLogic = nullptr;
  mutable std::mutex FLock;
  std::vector<uint16_t> FValues;
  std::vector<bool> FMapped;
};

// One row of a register map file: registers [First, Last] of a device (0 = of every
// device served) hold Value.
struct TRegisterMapRow {
  int DeviceId = 0;
  uint16_t First = 0;
  uint16_t Last = 0;
  uint16_t Value = 0;
};

// Register map text: one row per line, "ADDR VALUE" or "FIRST-LAST VALUE" (value
// optional, default 0; decimal or 0x hex), "#" starts a comment, and a line "id N"
// makes the following rows belong to device N only (rows before it apply to every
// device). Returns false with a message naming the line on bad input.
bool ParseRegisterMap(std::string_view text, std::vector<TRegisterMapRow>& rows, std::string& error);
bool LoadRegisterMap(const std::string& fileName, std::vector<TRegisterMapRow>& rows, std::string& error);

}  // namespace kv::sim
