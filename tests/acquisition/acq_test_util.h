// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDate>
#include <QTime>

#include "model/day_count.h"
#include "model/modbus_item_list.h"

namespace kv::test {

// Tests write times as calendar values; the hour, minute and second default to midnight.
inline double Days(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return DateTimeToDays(QDateTime(QDate(y, mo, d), QTime(h, mi, s)));
}

inline TModbusParameter* AddParam(TModbusParameterList& list, const QString& code, uint16_t addr, int decimals = 0,
                                  TModbusParameterType type = mptInt) {
  // The label is the code and the name is "<code> name", which the curve titles in the tests echo;
  // the range is -1000 to 1000.
  return list.AddParameter({.WPXLabel = code,
                           .Group1 = "G1",
                           .Group2 = "G2",
                           .Name = code + QStringLiteral(" name"),
                           .Min = -1000,
                           .Max = 1000,
                           .Decimals = decimals,
                           .ParamType = type,
                           .ModbusAddress = addr});
}

}  // namespace kv::test
