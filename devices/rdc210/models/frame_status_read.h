// SPDX-License-Identifier: GPL-3.0-or-later
// One update of the controller's status display: the status rows, the I/O values and
// the alarms, read and turned into the memo's lines.
#pragma once
#include <QStringList>

#include <functional>

#include "model/modbus_item_list.h"

namespace kv {

class TDeviceProperties;
class TModbusItemHandler;

namespace rdc210 {

struct TStatusUpdate {
  QStringList MemoLines;  // alarm block (when any alarm is active), then status and I/O lines
  QStringList Errors;     // of the status rows and the alarms
  QStringList IOErrors;   // of the I/O reads
  bool Failed() const { return !Errors.isEmpty() || !IOErrors.isEmpty(); }
};

// Waits for a handler's requests; appends the failures to `errors`; false when the step
// failed or did not finish.
using TStatusWait = std::function<bool(TModbusItemHandler& handler, QStringList& errors)>;

// Reads the status rows visible now, the visible I/O values of the four kinds and the
// alarm words, over the description's handlers.
TStatusUpdate ReadStatusUpdate(TDeviceProperties& props, const TLabelList& statusRows, const TLabelList& alarmRows,
                               const TStatusWait& wait);

// The active, visible alarms of `alarmRows` after the alarm read, one line each.
QStringList ActiveAlarmLines(TDeviceProperties& props, const TLabelList& alarmRows, const std::vector<bool>& flags);

}  // namespace rdc210
}  // namespace kv
