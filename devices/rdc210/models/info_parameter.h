// SPDX-License-Identifier: GPL-3.0-or-later
// What the "Parameter info" dialog lists and tells about a row, without widgets.
#pragma once
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "devices/device_properties.h"

namespace kv {

// "Parameter with label %s does not exist" / "... cannot be found in user interface".
QString InfoNotExistingText(const QString& code);
QString InfoNotInUIText(const QString& code);

// The row of a code (trimmed) as the dialog knows it, or -1: unknown codes and, on an
// RDC210, the RDC260's own rows.
int InfoRowOfCode(const TModbusParameterList& params, TDeviceType deviceType, const QString& code);

// The "Get info" lines of a row: the code, then "  <label> = <value>" lines aligned at
// "=" (name, description, both Modbus addresses, visibility with its condition and the
// value by type), then an empty line.
QStringList InfoLines(const TModbusParameterList& params, int row);

// Whether a row's control is shown: none bound (-1), hidden (0), visible (1).
using TInfoControlState = std::function<int(int row)>;

struct TInfoListRow {
  int Row = -1;
  QStringList Cells;  // "Label", "Name", "Description", "Visible in UI", "Enabled", "Change requires..."
  bool Grey = false;  // its control exists but is hidden
};
// The "Parameter list" captions.
QStringList InfoListHeader();
// The rows a user can set, in table order: not the RDC260's own rows on an RDC210, not
// read-only or status rows, not rows that are never shown ("Never"...), not rows a write
// of all values never sends.
std::vector<TInfoListRow> InfoListRows(const TModbusParameterList& params, TDeviceType deviceType,
                                       const std::vector<int>& statusRows, const TInfoControlState& controlState);

}  // namespace kv
