// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <array>
#include <vector>

#include "devices/conditions/condition_compiler.h"
#include "devices/rdc210/rdc210_labels.h"
#include "model/modbus_item_list.h"

// The catalogue of the RDC210 evaporator controller (and of its RDC260 variant): the
// parameter rows and the input/output function rows, kept as tables compiled into the
// program, plus the row sets that the device-properties classes build on.
namespace kv::rdc210 {

// One parameter row as it stands in the table.
struct TParameterRow {
  QString Code, Group1, Group2, Name, Description, EnumStr, Uom;
  double Min = 0, Max = 0, Factory = 0;
  int Decimals = 0;
  TModbusParameterType ParamType = mptInt;
  bool Lockable = false;
  int ReadLevel = 0, WriteLevel = 0;
  QString Condition;
  bool ReadOnly = false, Backup = false;
  int Major = 0, Minor = 0, MajorUntil = 500, MinorUntil = 0;
  int Register = 0;
  int AltAddr = 0;  // mirror register, or the bit number on alarm-message rows
  int AltMajor = 0, AltMinor = 0, AltMajorUntil = 0, AltMinorUntil = 0;
};

enum TIOTable { iotDigitalIn, iotDigitalOut, iotAnalogIn, iotAnalogInLegacy, iotAnalogOut };

// One input/output function row as it stands in the table.
struct TIORow {
  TIOTable Table = iotDigitalIn;
  QString Label, Description, Name, Condition, Polarity, OutputType;
  int Decimals = 0;
  QString Uom, IOType, DefaultType;
  double Min = 0, Max = 0;
  int Register = 0;
  int Major = 0, Minor = 0, MajorUntil = 500, MinorUntil = 0;
  QString ParamValFrom;  // code of the row that selects the input's range, or empty
};

// The parsed tables, in table order (parsed once per process).
const std::vector<TParameterRow>& ParameterRows();
// The label of the row with this code (exact spelling), or -1.
int LabelOfCode(const QString& code);
const std::vector<TIORow>& IORows(TIOTable table);

// The compiler of this family's condition texts: codes resolve to table positions and
// SR1, SR2, ST1 and SD3 to the row in effect.
TConditionCompiler& Conditions();

// Appends the parameter rows in table order and marks M01 and M02 unique per device.
void AddParameters(TModbusParameterList& list);
// Append the function rows of one table. Analogue inputs bind AI_15's range to P25 of params.
void AddDigitalInputs(TModBusIOList& list);
void AddDigitalOutputs(TModBusIOList& list);
void AddAnalogInputs(TModBusIOList& list, TModbusItemList* params);
// The set used for controllers of major version 1 below 1.70.
void AddAnalogInputsLegacy(TModBusIOList& list, TModbusItemList* params);
void AddAnalogOutputs(TModBusIOList& list);

// Derived selectors: the position of the row in effect, by the current device version.
int SelectSR1(const TModbusItemList* params);  // control mode
int SelectSR2(const TModbusItemList* params);  // liquid line valve
int SelectST1(const TModbusItemList* params);  // thermostat mode
int SelectSD3(const TModbusItemList* params);  // wet return / suction line valve

// The row whose value selects the gas transmitter's range (AI_15).
TModbusItem* GasRangeParam(TModbusItemList* params);

// Rows written ahead of all others, in this order.
inline constexpr std::array<int, 9> kPriorityRows = {R01, R1A, T1A, T1B, T1C, T1D, T1E, T26, D1A};
// Rows that a global write never sends (the connection settings go through their own block).
inline constexpr std::array<int, 9> kNoGlobalWriteRows = {G01, G07, G08, G09, G11, G12, G13, G14, G15};
// The connection settings, written together from G11's register.
inline constexpr std::array<int, 3> kRS485Rows = {G11, G12, G13};
// Rows that exist only on the RDC260: the TrimFeed group, its liquid valve and its alarms.
std::vector<int> RDC260OnlyRows();
bool IsRDC260OnlyRow(int label);
// Functions that need a solid-state relay output.
inline constexpr std::array<const char*, 2> kSSRFunctionsRDC210 = {"DO_LL4", "DO_LL6"};
inline constexpr std::array<const char*, 3> kSSRFunctionsRDC260 = {"DO_LL4", "DO_LL6", "DO_HSP"};
// The digital outputs with a solid-state relay: the first relay function goes to the
// first of them, a second one to the other.
inline constexpr int kFirstSSROutput = 5;
inline constexpr int kSecondSSROutput = 6;

// Predefined applications 1 to 6: values set directly, then the reset rows to factory.
struct TPredefinedApplication {
  int Mode;           // value of the control-mode row in effect
  int T26Value;
  int ThermostatRow;  // which thermostat-mode row is set
  int ThermostatValue;
  int R04Value, D1AValue, R2BValue, D3AValue, D2AValue, D4AValue;
};
inline constexpr std::array<TPredefinedApplication, 6> kPredefinedApplications = {{
    {0, 0, T1A, 1, 0, 1, 4, 3, 3, 1},
    {2, 0, T1B, 1, 0, 1, 6, 3, 3, 1},
    {0, 1, T1C, 1, 1, 1, 4, 3, 3, 1},
    {0, 0, T1A, 5, 0, 1, 4, 3, 3, 1},
    {2, 0, T1B, 1, 0, 0, 5, 0, 2, 0},
    {0, 1, T1D, 1, 0, 0, 4, 3, 2, 0},
}};
inline constexpr std::array<int, 40> kApplicationResetRows = {
    T23, R20, R2A, R2C, D03, D1B, D2B, D4B, T04, T05, T17, B02, B03, B04, D11, D12, D14, D15, D40, D43,
    D50, D51, D5A, D5B, D57, D53, D54, D55, D56, D58, D5C, D5D, D59, D61, D6A, D62, D63, D64, D65, P03};

}  // namespace kv::rdc210
