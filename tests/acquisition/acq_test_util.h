// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDate>
#include <QTime>

#include "model/device_info.h"
#include "model/modbus_item_list.h"

namespace kv::test {

inline double Days(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return DateTimeToDays(QDateTime(QDate(y, mo, d), QTime(h, mi, s)));
}

inline TModbusParameter* AddParam(TModbusParameterList& list, const QString& code, uint16_t addr, int decimals = 0,
                                  TModbusParameterType type = mptInt) {
  return list.AddParameter(code, "G1", "G2", code + QStringLiteral(" name"), QString(), QString(), QString(), true,
                           -1000, 1000, 0, {}, {}, decimals, type, false, 0, 0, TVisibleFunc(), QString(), false,
                           false, 0, 0, 500, 0, addr, 0, 0, 0, 0, 0);
}

}  // namespace kv::test
