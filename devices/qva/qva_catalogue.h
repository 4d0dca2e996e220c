// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

#include "devices/conditions/condition_compiler.h"
#include "devices/qva/qva_labels.h"
#include "model/modbus_item_list.h"

// The catalogue of the QVA valve actuator: its 165 parameter rows as a table compiled
// into the program, and the fixed row and code sets that its device description, pages
// and exchange file build on.
namespace kv::qva {

// One parameter row as it stands in the table. Every QVA row is included, not lockable,
// has no second address and no upper version limit.
struct TParameterRow {
  QString Code, Group1, Name, Description, EnumStr, Uom;
  double Min = 0, Max = 0, Factory = 0;
  int Decimals = 0;
  TModbusParameterType ParamType = mptInt;
  int ReadLevel = 0, WriteLevel = 0;
  QString Condition;
  bool ReadOnly = false, Backup = false;
  int Major = 13, Minor = 7;
  int Register = 0;
};

// The parsed table, in label order (parsed once per process).
const std::vector<TParameterRow>& ParameterRows();
// The label of the row with this code (exact spelling), or -1.
int LabelOfCode(const QString& code);

// The compiler of this family's condition texts: codes resolve to their labels.
TConditionCompiler& Conditions();

// Appends the 165 rows in label order and marks the rows that belong to one device only.
void AddParameters(TModbusParameterList& list);

// The read-out twins, the second registers of multi-register values and the alarm
// timestamps: comparisons, copies and assignments handle a value through its first row.
const std::vector<int>& UniqueValueRows();

// The device's own RS-485 settings: a write of all values never sends them, the
// connection-settings page writes them as one block.
const QStringList& NoWriteSystemLabels();

// Codes that the export page leaves out (sorted, ASCII case-insensitive): the twins,
// second registers and alarm timestamps, including numbers that no row has.
const QStringList& SecondaryCodes();
bool IsSecondaryCode(const QString& code);

// The rows that are commands of the QVA frame rather than settings.
inline constexpr std::array<int, 7> kActionRows = {ID229, ID51, ID231, ID26, ID236, ID9, ID17};

// The device name: eight words, two single-byte characters each, first character high.
inline constexpr int kNameFirstRow = ID53;
inline constexpr int kNameRowCount = 8;
inline constexpr int kNameLength = 2 * kNameRowCount;

// The Ethernet block (registers 3180 to 3187) and the RS-485 block (3100 to 3104), each
// written at once so that the device takes a group of settings together.
inline constexpr int kIPConnectionFirstRow = ID116;
inline constexpr int kIPConnectionLastRow = ID112a;
inline constexpr int kRS485ConnectionFirstRow = ID58;
inline constexpr int kRS485ConnectionLastRow = ID237;

// The newest QVA software this program knows; also the version assumed when no device
// is connected.
inline constexpr int kNewestSupportedMajor = 15;
inline constexpr int kNewestSupportedMinor = 21;

}  // namespace kv::qva
