// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/rdc210/rdc210_properties.h"

#include "devices/rdc210/rdc210_pages.h"
#include "model/process_state.h"

namespace kv {

namespace {
// These are fixed register addresses handed to the base class for the controller's input/output
// configuration, giving the first configuration register of each kind and the polarity, type,
// minimum and maximum blocks.
TIOConfigAddresses RDC210IOConfig() {
  TIOConfigAddresses a;
  a.FirstDIConfigAddr = 5120;
  a.DIPolarityAddr = 6032;
  a.FirstDOConfigAddr = 5200;
  a.DOPolarityAddr = 6068;
  a.FirstAIConfigAddr = 5300;
  a.FirstAITypeAddr = 6072;
  a.FirstAIMinAddr = 6168;
  a.FirstAIMaxAddr = 6200;
  a.FirstAOConfigAddr = 5400;
  return a;
}

// Turns a compile-time list of C strings into a QStringList in the same order, used here for the
// solid-state relay function names.
template <size_t N>
QStringList Names(const std::array<const char*, N>& a) {
  QStringList l;
  for (const char* s : a) l << QString::fromLatin1(s);
  return l;
}

// Each label in kNoGlobalWriteRows indexes the parsed parameter table directly, so every label
// must be a valid position in that table.
QStringList NoGlobalWriteCodes() {
  QStringList l;
  const auto& rows = rdc210::ParameterRows();
  for (int label : rdc210::kNoGlobalWriteRows) l << rows[size_t(label)].Code;
  return l;
}
}  // namespace

// Delegates to the protected constructor with the RDC210 type and its two solid-state relay
// function names.
TRDC210Properties::TRDC210Properties() : TRDC210Properties(dtRDC210, Names(rdc210::kSSRFunctionsRDC210)) {}

// M01, the row that MainSwitchRow also returns, is passed to the base class as a 16-bit label,
// along with the address block and the codes of the rows a global write leaves out.
TRDC210Properties::TRDC210Properties(TDeviceType type, const QStringList& ssrFunctions)
    : TDeviceProperties(type, 8, 8, 8, 4, uint16_t(rdc210::M01), RDC210IOConfig(), ssrFunctions,
                        NoGlobalWriteCodes()) {
  // The pulse valve (and HeatTip power) need the solid-state relays on outputs 5 and 6;
  // the frame's selector starts at "DO 5".
  SetDefaultSSRChannels(rdc210::kFirstSSROutput, rdc210::kSecondSSROutput);
}

void TRDC210Properties::DoAddParameters(TModbusParameterList* list) {
  rdc210::AddParameters(*list);
  // The control mode, thermostat modes, pressure control and defrost method decide what
  // the controller accepts next, so they go out first.
  TParameterHandler* handler = ParamHandler();
  // ParamHandler may be null; the list is still filled, but no write order and no write exception
  // are set.
  if (handler) {
    handler->FPriorityLabels.assign(rdc210::kPriorityRows.begin(), rdc210::kPriorityRows.end());
    // The thermostat mode's mirror register takes every mode except 2 ("Common On/Off"):
    // that value goes only to the mode's own register, whatever path writes it.
    if (handler->FWriteExceptions.empty()) handler->FWriteExceptions.push_back({kThermostatModeMirrorRegister, 2.0f});
  }
}

// Each kind fills from its own table; analogue inputs also get the current parameter list so that
// AI_15's range can follow its selecting row.
void TRDC210Properties::DoAddIOValues(TModBusIOList* list, TIOKind kind) {
  switch (kind) {
    case ioDigitalIn: rdc210::AddDigitalInputs(*list); break;
    case ioDigitalOut: rdc210::AddDigitalOutputs(*list); break;
    case ioAnalogIn: rdc210::AddAnalogInputs(*list, Params()); break;
    case ioAnalogOut: rdc210::AddAnalogOutputs(*list); break;
  }
}

// This takes the place of the analogue-input branch for controllers below 1.70, and is also bound
// to the current parameter list.
void TRDC210Properties::DoAddIOValues_1_6(TModBusIOList* list) { rdc210::AddAnalogInputsLegacy(*list, Params()); }

// The rows that a write-all sends come from the page table, through PageRows with no page name
// given.
std::vector<int> TRDC210Properties::WriteAllRows() const { return rdc210::PageRows(); }
bool TRDC210Properties::IsActionRow(int label) const { return rdc210::IsActionRow(label); }
// These rows are ignored when comparing values: first the status rows, then the action rows
// appended after them.
std::vector<int> TRDC210Properties::ComparisonSkippedRows() const {
  std::vector<int> out = rdc210::RowsOfKind(rdc210::prkStatus);
  const auto a = rdc210::RowsOfKind(rdc210::prkActions);
  out.insert(out.end(), a.begin(), a.end());
  return out;
}

int TRDC210Properties::MainSwitchRow() const { return rdc210::M01; }
int TRDC210Properties::CommissioningPasswordRow() const { return rdc210::G09; }

// For example, version 1.59 gives 0, while 2.10 gives register 3470.
uint16_t TRDC210Properties::ApplicationMenuRegister() const {
  // The quick-application menu exists from software 1.60 on.
  return Version().AtLeast(1, 60) ? kQuickApplMenuRegister : 0;
}

// Configured means that R01's zero-based enum position is past the first entry; position 0 counts
// as not configured.
bool TRDC210Properties::DeviceConfigured() const { return Params()->Items(rdc210::R01)->ZeroBasedEnum() > 0; }

// G11 to G13 hold the controller's own Modbus settings: the address is read and written as a plain
// integer, and the baud rate and serial mode as zero-based enum positions.
int TRDC210Properties::ModbusAddress() const { return Params()->Items(rdc210::G11)->IntValue(); }
void TRDC210Properties::SetModbusAddress(int address) { Params()->Items(rdc210::G11)->SetIntValue(address); }
int TRDC210Properties::ModbusBaudRate() const { return Params()->Items(rdc210::G12)->ZeroBasedEnum(); }
void TRDC210Properties::SetModbusBaudRate(int position) { Params()->Items(rdc210::G12)->SetZeroBasedEnum(position); }
int TRDC210Properties::ModbusSerialMode() const { return Params()->Items(rdc210::G13)->ZeroBasedEnum(); }
void TRDC210Properties::SetModbusSerialMode(int position) { Params()->Items(rdc210::G13)->SetZeroBasedEnum(position); }

// Labels are appended in G11, G12, G13 order, matching the words from FillRS485ConnectionValues so
// that both lists line up for one block write from G11's register.
void TRDC210Properties::FillRS485ConnectionLabels(TLabelList& labels) const {
  labels.insert(labels.end(), rdc210::kRS485Rows.begin(), rdc210::kRS485Rows.end());
}

// One register word is taken per row, from each item's WriteValue, in the same order as the
// labels.
void TRDC210Properties::FillRS485ConnectionValues(TWordList& words) const {
  for (int label : rdc210::kRS485Rows) words.push_back(Params()->Items(label)->WriteValue());
}

// Application numbers are one-based, so application 3 uses the third table entry: the control-mode
// row goes to 0, T26 to 1 and T1C to 1.
void TRDC210Properties::ApplyPredefinedApplication(int application, TModbusParameterList& params) {
  if (application < 1 || application > int(rdc210::kPredefinedApplications.size())) return;
  const rdc210::TPredefinedApplication& a = rdc210::kPredefinedApplications[size_t(application - 1)];
  // The mode goes to whichever row SelectSR1 picks from this same list, not to a fixed label.
  params.Items(rdc210::SelectSR1(&params))->FValue = float(a.Mode);
  params.Items(rdc210::T26)->FValue = float(a.T26Value);
  params.Items(a.ThermostatRow)->FValue = float(a.ThermostatValue);
  params.Items(rdc210::R04)->FValue = float(a.R04Value);
  params.Items(rdc210::D1A)->FValue = float(a.D1AValue);
  params.Items(rdc210::R2B)->FValue = float(a.R2BValue);
  params.Items(rdc210::D3A)->FValue = float(a.D3AValue);
  params.Items(rdc210::D2A)->FValue = float(a.D2AValue);
  params.Items(rdc210::D4A)->FValue = float(a.D4AValue);
  // After the directly set rows, each of the 40 reset rows goes back to its factory value.
  for (int label : rdc210::kApplicationResetRows) params.Items(label)->ResetToFactory();
}

// Same as the RDC210, except that DO_HSP is added to the solid-state relay functions.
TRDC260Properties::TRDC260Properties() : TRDC210Properties(dtRDC260, Names(rdc210::kSSRFunctionsRDC260)) {}

void TRDC260Properties::DoAddParameters(TModbusParameterList* list) {
  TRDC210Properties::DoAddParameters(list);
  // Hook on integer reads from the list: R1B yields 1 whatever is stored, and every other label
  // keeps its value.
  list->FOnGetIntValueEvent = [](const TModbusItemList*, int label, int& value) {
    if (label == rdc210::R1B) value = 1;
  };
}

// Any other device type gives null, so callers must check the result before using it.
std::unique_ptr<TDeviceProperties> CreateRDC210FamilyProperties(TDeviceType type) {
  if (type == dtRDC260) return TDeviceProperties::Create<TRDC260Properties>();
  if (type == dtRDC210) return TDeviceProperties::Create<TRDC210Properties>();
  return nullptr;
}

}  // namespace kv
