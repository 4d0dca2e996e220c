// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDateTime>

#include <memory>

#include "model/device_info.h"
#include "modbus/modbus_item_handler.h"

namespace kv {

// Reads and sets the device clock: two registers to read it, two others to set it.
class TRealTimeClockHandler : public TModbusItemHandler {
 public:
  TRealTimeClockHandler(uint16_t read1, uint16_t read2, uint16_t write1, uint16_t write2,
                        TModbusConnectionHandler* mbHandler = nullptr);
  ~TRealTimeClockHandler() override;

  TModBusRealTimeClockList* ClockList() const { return FClockList.get(); }
  // The time last read; setting it prepares the two words the next WriteTime sends.
  QDateTime RealTimeClock() const { return FClockList->RealTimeClock(); }
  void SetRealTimeClock(const QDateTime& t) { FClockList->SetRealTimeClock(t); }

  // One request of the two read registers.
  void ReadTime();
  // One multi-register write of the two write registers. The parameter list plays no
  // part; it is accepted so that callers can hand over the device's handler.
  void WriteTime(TModbusItemHandler* paramHandler = nullptr);

 private:
  std::unique_ptr<TModBusRealTimeClockList> FClockList;
};

}  // namespace kv
