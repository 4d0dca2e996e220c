// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

#include <vector>

#include "devices/device_properties.h"

namespace kv {

// One row of the additional (custom) parameters of a device family, as the file and the
// dialog's grid hold it: texts as typed, so that "No"/"Yes" style bounds survive.
struct TAdditionalParamRow {
  QString Name;
  QString Type = QStringLiteral("Plot");  // "Plot" or "Data"
  QString Description;
  QString MinValue;
  QString MaxValue;
  QString FactoryValue;
  QString Unit;
  int Decimals = 0;
  QString Enumerations;
  int ModbusAddress = 1000;
};

// <folder>/<family name>.addparams ("RDC 210", "QVA", "RDC 260": the untranslated name), the
// folder being the user's per-user program folder.
QString AdditionalParamsFileName(const QString& folder, const QString& familyName);
// The rows of the file; rows with a blank name are left out. An absent file gives none.
std::vector<TAdditionalParamRow> ReadAdditionalParams(const QString& fileName);
// Writes the file anew from the rows (rows with a blank name are left out). False with
// the file system's message.
bool WriteAdditionalParams(const QString& fileName, const std::vector<TAdditionalParamRow>& rows,
                           QString* error = nullptr);
// Rows from cells copied out of a spreadsheet: lines of tab-separated cells in the grid's
// column order (Name, Type, Description, Min, Max, Factory, Unit, Decimals,
// Enumerations, Modbus address); a heading row starting with "Name" is skipped.
std::vector<TAdditionalParamRow> AdditionalParamsFromClipboardText(const QString& text);

}  // namespace kv
