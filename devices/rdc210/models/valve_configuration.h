// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include "devices/device_properties.h"
#include "model/device_version.h"
#include "model/modbus_item_list.h"

namespace kv {

// Positions of the evaporator control mode selector.
enum TValveMode { vmNone = 0, vmFlooded = 1, vmDX = 2, vmCCR = 3, vmWDX = 4 };
// Positions of the defrost method selector.
enum TDefrostKind { dkNone = 0, dkHotGas = 1, dkElectrical = 2 };
// The valve positions of the piping picture, one image picker each.
enum TValvePicker {
  vpLiquidSolenoid,
  vpExpansionValve,
  vpWetReturn,
  vpHotGas,
  vpDefrostDrain,
  vpDrainSolenoid,
  vpQuickDrain,
  vpCount
};

// One entry of a valve picker: the valve's name, the outputs it needs and the name of
// its picture (an SVG of the valve pictures, without folder and suffix).
struct TValveEntry {
  QString Caption;
  QString Outputs;
  QString Picture;
  bool operator==(const TValveEntry&) const = default;
};

// What one picker shows now.
struct TValvePickerView {
  QString Title;
  QVector<TValveEntry> Entries;
  int Index = -1;       // the entry the rows select; -1 when they name none of them
  bool Visible = false;
};

// The valve configuration page without widgets: which modes, thermostat modes and valves
// it offers for the device's software and family, which rows a choice writes and how
// the rows are shown back. It works on the device's parameter list; every setter changes
// rows only and returns the labels it changed, so that the page can push them into their
// bound controls.
class TValveConfiguration {
 public:
  // The list is not owned; its version is the device's software version.
  TValveConfiguration(TModbusParameterList* params, TDeviceType deviceType);

  TModbusParameterList* Params() const { return FParams; }
  TDeviceVersion Version() const { return FParams->Version(); }
  bool IsRDC260() const { return FDeviceType == dtRDC260; }

  // Controllers of software 1.x before 1.21 know only flooded evaporators.
  static bool EarlyController(const TDeviceVersion& v) { return v.Major == 1 && v.Minor < 21; }
  bool EarlyController() const { return EarlyController(Version()); }
  static QStringList ModeItems(const TDeviceVersion& v, bool rdc260);
  QStringList ModeItems() const { return ModeItems(Version(), IsRDC260()); }
  // "R01. Evap. ctrl mode" or "R1A. Evap. ctrl mode".
  QString ModeHint() const;
  // The mode number of a thermostat selector text; 0 for an unknown text.
  static int ThermostatModeNumber(const QString& text);

  // The control-mode row in effect (R1A on an RDC260, else R01) and its position.
  int ModeRow() const;
  int Mode() const;
  int DefrostKind() const;

  bool EvapPressureGroupEnabled() const { return Mode() != vmCCR && Mode() != vmWDX; }
  bool EvapPressureControl() const;
  bool EvapPressureByEnabled() const { return EvapPressureControl(); }
  int EvapPressureBy() const;  // R04: 0 room temperature, 1 evaporation pressure

  QStringList ThermostatItems() const;
  // The entry the thermostat row selects: its value when it is a position of the list,
  // the last entry for a larger value.
  int ThermostatIndex() const;
  // Mode number of the selected thermostat entry.
  int ThermostatMode() const;
  bool FloodedWithPWM() const { return Mode() == vmFlooded && ThermostatMode() == 5; }

  bool RefrigerantShown() const;
  bool DripTrayEnabled() const { return DefrostKind() == dkHotGas; }
  bool DefrostStatusShown() const { return Mode() != vmNone && DefrostKind() != dkNone; }
  bool ReheatShown() const;
  // The groups below the mode selector and the line captions.
  bool DetailsShown() const { return Mode() != vmNone; }

  // Name of the piping picture (no folder, no suffix); empty while no mode is chosen.
  QString PipingPicture() const;
  // Captions of the liquid and the return line for the mode.
  QString LiquidLineCaption() const;
  QString ReturnLineCaption() const;
  bool HotGasCaptionsShown() const { return DetailsShown() && DefrostKind() == dkHotGas; }
  bool ElectricalCaptionShown() const { return DetailsShown() && DefrostKind() == dkElectrical; }

  TValvePickerView Picker(TValvePicker picker) const;

  // The messages of invalid input, empty when the page may be written.
  QStringList ValidationErrors() const;

  // Choices; each returns the labels of the rows it changed.
  QList<int> SetMode(int position);
  QList<int> SetEvapPressureControl(bool on);
  QList<int> SetEvapPressureBy(int position);
  QList<int> SetThermostatIndex(int index);
  // A thermostat row that holds a mode beyond the list gets the last entry's number.
  QList<int> NormalizeThermostat();
  QList<int> SetDefrostKind(int kind);
  QList<int> SetDripTray(bool on);
  QList<int> SetDefrostStatus(bool on);
  QList<int> SetPickerIndex(TValvePicker picker, int index);

 private:
  TModbusParameter* P(int label) const;
  int Value(int label) const;
  bool SetValue(int label, int value);
  bool SetPosition(int label, int position);
  int LiquidIndex() const;
  int ExpansionIndex() const;
  QList<int> WriteLiquidRow(int solenoidIndex, int valveIndex);

  TModbusParameterList* FParams;
  TDeviceType FDeviceType;
};

}  // namespace kv
