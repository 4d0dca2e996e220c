// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>

#include "model/modbus_item_list.h"

namespace kv {
class TParameterHandler;
}

// What the QVA device frame shows and decides without widgets: its row lists, the rows a
// status update reads, the status read-out, the name check and the opening degree.
namespace kv::qva {

// The rows a status update may read, in the order the frame walks them.
TLabelList StatusVarLabels();
// The rows shown first in the status read-out and offered to data acquisition.
TLabelList DefaultStatusLabels();
// The rows that are commands rather than settings.
TLabelList ActionLabels();

// The status rows to read now: the visible ones (their old visibility updated), and of
// two visible rows on one register only the later one, so every register is read once.
TLabelList StatusReadLabels(TModbusParameterList& params);

// The status read-out after a status update: the default rows, UPS, operation, service,
// and the active alarms and warnings with the time since each last occurred.
QStringList BuildStatusDisplay(TParameterHandler& handler, const TLabelList& defaultStatus);

// The texts of the alarm bits 0 to 13 and of the warning bits 0 to 7.
const QStringList& AlarmBitTexts();
const QStringList& WarningBitTexts();

// The device keeps only printable single-byte characters (codes 32 to 126) in its name.
bool ValidQVAName(const QString& name);
// The error shown for a name with other characters, with the allowed characters listed.
QString InvalidQVANameMessage();

// The Modbus opening-degree setpoint as the device takes it: two decimals, to the nearest
// hundredth.
double RoundedModbusOD(double value);

}  // namespace kv::qva
