// SPDX-License-Identifier: GPL-3.0-or-later
// The rows of the three workbook sheets an evaporator controller is exported to, without
// widgets: the parameter sheet with its header and information rows, the I/O sheet from
// the four assignment tables, and the names of the sheets for one of several devices.
#pragma once
#include <QString>
#include <QStringList>

#include <vector>

#include "devices/device_properties.h"

namespace kv {

using TTextRows = std::vector<QStringList>;

// "Valve Configuration", "Parameters", "IO Configuration"; with deviceNo above 0 each
// gets " <deviceNo>".
QStringList ExportSheetNames(int deviceNo);
// The 19 column captions of the parameter sheet.
QStringList ExportParameterHeader();

// The parameter sheet: header, the software, hardware and serial-number rows, then one
// row per catalogue row in table order, leaving out the RDC260's own rows on an RDC210,
// rows not included, alarm rows, rows a write of all values never sends, and actions.
TTextRows ExportParameterRows(const TParameterHandler& handler, TDeviceType deviceType,
                              const std::vector<int>& actionRows, const QString& softwareVersion,
                              const QString& hardwareVersion, const QString& serialNumber);

// One kind's part of the I/O sheet: a header (kind text + "s", then the kind's columns)
// and the rows of its assignment table as shown (position, active at / function, type,
// min, max; the unit column of analogue inputs is not exported). `gridRows` are the
// table's rows below its header, all columns.
TTextRows ExportIORows(TIOKind kind, const TTextRows& gridRows);

}  // namespace kv
