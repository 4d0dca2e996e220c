// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbus/real_time_clock_handler.h"

namespace kv {

TRealTimeClockHandler::TRealTimeClockHandler(uint16_t read1, uint16_t read2, uint16_t write1, uint16_t write2,
                                             TModbusConnectionHandler* mbHandler)
    : TModbusItemHandler(nullptr, nullptr, mbHandler),
      FClockList(std::make_unique<TModBusRealTimeClockList>(read1, read2, write1, write2)) {
  // The base is constructed before FClockList, so it gets null lists and receives the clock list
  // here.
  SetItemList(FClockList.get());
}

TRealTimeClockHandler::~TRealTimeClockHandler() = default;

void TRealTimeClockHandler::ReadTime() {
  // Both read entries are fetched in one call, named by their FWPXIndex labels.
  ReadValuesFromDevice(TLabelList{FClockList->ClockRead1->FWPXIndex, FClockList->ClockRead2->FWPXIndex});
}

void TRealTimeClockHandler::WriteTime(TModbusItemHandler*) {
  // Both words go out in one call starting at ClockWrite1's address; ClockWrite2's own FAddr is
  // not consulted.
  WriteValuesToDevice(FClockList->ClockWrite1->FAddr,
                      TWordList{FClockList->ClockWrite1->WriteValue(), FClockList->ClockWrite2->WriteValue()});
}

}  // namespace kv
