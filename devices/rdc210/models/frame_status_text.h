// SPDX-License-Identifier: GPL-3.0-or-later
// The texts the RDC210/RDC260 device frame shows on its status and debug tabs, built
// without widgets.
#pragma once
#include <QString>
#include <QStringList>

#include <vector>

#include "model/modbus_item_list.h"

namespace kv {

class TModbusItemHandler;

namespace rdc210 {

// Every frame of stars on the status and debug tabs is this wide.
inline constexpr int kStarLineWidth = 78;

// `text` centred in a line of `width` characters and padded with "*" on both sides; when
// the two runs differ the left one is the shorter.
QString CentredInStars(const QString& text, int width = kStarLineWidth);

// One line per active alarm: two spaces, the row's name, ". " and its description.
QString AlarmLine(const QString& name, const QString& description);

// The status memo: when alarms are active, the alarm block (stars, " Alarms " centred,
// stars, the alarm lines, stars, an empty line) above the status lines; otherwise the
// status lines alone.
QStringList StatusMemoLines(const QStringList& alarmLines, const QStringList& statusLines);

// The debug tab's lists after a transaction: the rows not valid for the controller, the
// valid ones (with the register in use), then the handler's read and write groups.
QStringList DebugListLines(const TModbusItemHandler& handler);

}  // namespace rdc210
}  // namespace kv
