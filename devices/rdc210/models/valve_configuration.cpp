// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/rdc210/models/valve_configuration.h"

#include <algorithm>

#include "devices/rdc210/rdc210_catalogue.h"
#include "devices/rdc210/rdc210_labels.h"
#include "model/translate_qt.h"

namespace kv {

using namespace rdc210;

namespace {

// Wraps a caption, an output text and a picture name into one picker entry; the picture comes in
// as a Latin-1 C string and is converted to a QString here.
TValveEntry E(const QString& caption, const QString& outputs, const char* picture) {
  return {caption, outputs, QString::fromLatin1(picture)};
}
// The output-count texts go through TrQ on every call instead of being kept in statics, so each
// picker built later gets them again.
QString DO1() { return TrQ("(1 DO)"); }
QString DO2() { return TrQ("(2 DO)"); }
QString AO1() { return TrQ("(1 AO)"); }
QString AO1DO1() { return TrQ("(1 AO + 1 DO)"); }
QString AO1DO2() { return TrQ("(1 AO + 2 DO)"); }
// The first entry of the pickers whose row value 0 means that no valve is fitted; it needs no
// outputs, so its output text stays empty.
TValveEntry NoValve() { return E(TrQ("No valve"), QString(), "valve_none"); }

}  // namespace

// Every accessor dereferences FParams, so the list must be non-null and must outlive this object.
TValveConfiguration::TValveConfiguration(TModbusParameterList* params, TDeviceType deviceType)
    : FParams(params), FDeviceType(deviceType) {}

// Positions in this list are the TValveMode values. Version 1.20 gives two items (None, Flooded),
// 1.21 on a plain device gives three (adds DX), and an RDC260 gives five (adds CCR and WDX at
// positions 3 and 4).
QStringList TValveConfiguration::ModeItems(const TDeviceVersion& v, bool rdc260) {
  QStringList items{TrQ("None"), TrQ("Flooded evaporator On/Off control")};
  if (EarlyController(v)) return items;
  items << TrQ("DX control");
  if (rdc260) items << TrQ("CCR - Controlled Circulation Rate") << TrQ("WDX - Wet Direct eXpansion");
  return items;
}

QString TValveConfiguration::ModeHint() const {
  return IsRDC260() ? TrQ("R1A. Evap. ctrl mode") : TrQ("R01. Evap. ctrl mode");
}

// Turns a thermostat entry's text back into the number its row stores; no text maps to 3, and
// "None" or any unknown text gives 0.
int TValveConfiguration::ThermostatModeNumber(const QString& text) {
  if (text == TrQ("Individual On/Off")) return 1;
  if (text == TrQ("Common On/Off")) return 2;
  if (text == TrQ("Modulating thermostat")) return 4;
  if (text == TrQ("PWM liquid control")) return 5;
  return 0;
}

// Null when the list has no row for the label; every caller checks for that before it uses the
// row.
TModbusParameter* TValveConfiguration::P(int label) const { return FParams->Params(label); }

// A missing row reads as 0, so it looks like the first or "none" value of that row.
int TValveConfiguration::Value(int label) const { return P(label) ? FParams->IntVal(label) : 0; }

// Returns true only when the row really changed: a missing row or an equal value gives false. This
// is what keeps the setters' label lists limited to rows that were actually written.
bool TValveConfiguration::SetValue(int label, int value) {
  TModbusParameter* p = P(label);
  if (!p || p->IntValue() == value) return false;
  p->SetIntValue(value);
  return true;
}

// Works in zero-based enum positions rather than raw values, for rows whose stored value is a
// position in their enum list.
bool TValveConfiguration::SetPosition(int label, int position) {
  TModbusParameter* p = P(label);
  // A position the row does not have would throw inside the item: such a choice is not
  // offered, and if it were, the row must stay as it is.
  if (!p || position < 0 || position >= p->FEnumVals.Count()) return false;
  if (p->ZeroBasedEnum() == position) return false;
  p->SetZeroBasedEnum(position);
  return true;
}

// SelectSR1 picks R1A while R1B is non-zero, otherwise R01.
int TValveConfiguration::ModeRow() const { return SelectSR1(FParams); }

// The mode is clipped to ModeItems. On a device that is not an RDC260, with three items, a stored
// position 3 (CCR) reads as vmNone. A missing row also reads as vmNone.
int TValveConfiguration::Mode() const {
  const TModbusParameter* p = P(ModeRow());
  if (!p) return vmNone;
  const int pos = p->ZeroBasedEnum();
  const int count = static_cast<int>(ModeItems().size());
  // A mode the family or software does not offer is shown as no mode at all.
  return pos > 0 && pos < count ? pos : vmNone;
}

// A missing D1A reads as position 0. Any position outside dkNone..dkElectrical is treated as no
// defrost.
int TValveConfiguration::DefrostKind() const {
  const TModbusParameter* p = P(D1A);
  const int pos = p ? p->ZeroBasedEnum() : 0;
  return pos >= dkNone && pos <= dkElectrical ? pos : dkNone;
}

// T26 counts only while the group is enabled, so a T26 of 1 left over from an earlier mode is
// ignored under CCR or WDX.
bool TValveConfiguration::EvapPressureControl() const { return EvapPressureGroupEnabled() && Value(T26) == 1; }

// Any R04 value other than 1 reads as 0, which is room temperature.
int TValveConfiguration::EvapPressureBy() const { return Value(R04) == 1 ? 1 : 0; }

// Entries 0 to 2 sit at the positions of mode numbers 0 to 2, so ThermostatIndex can use the row
// value directly as a position. With pressure control by pressure the list is None, Individual,
// Common. With pressure control by room temperature it is only None and Individual. Otherwise at
// most one fourth entry follows, which ThermostatModeNumber maps to 5 or 4 rather than to its
// position.
QStringList TValveConfiguration::ThermostatItems() const {
  QStringList items{TrQ("None"), TrQ("Individual On/Off")};
  const int mode = Mode();
  if (EvapPressureControl()) {
    if (EvapPressureBy() == 1) items << TrQ("Common On/Off");
    return items;
  }
  items << TrQ("Common On/Off");
  // The early controllers' thermostat row ends at its modulating entries: PWM liquid
  // control cannot be stored there.
  if (mode == vmFlooded && !EarlyController()) items << TrQ("PWM liquid control");
  else if (mode == vmDX) items << TrQ("Modulating thermostat");
  return items;
}

// Negative values show as entry 0. A value above 2, or one past the list, shows as the last entry.
// Example: a value of 5 with four items gives index 3; a value of 2 with only two items gives
// index 1.
int TValveConfiguration::ThermostatIndex() const {
  const int count = static_cast<int>(ThermostatItems().size());
  const int v = Value(SelectST1(FParams));
  if (v < 0) return 0;
  if (v > 2 || v >= count) return count - 1;
  return v;
}

// Maps through the entry's text rather than its position. Four DX items with a row value of 5 give
// index 3, "Modulating thermostat", so the result is 4.
int TValveConfiguration::ThermostatMode() const {
  const QStringList items = ThermostatItems();
  return ThermostatModeNumber(items.value(ThermostatIndex()));
}

QList<int> TValveConfiguration::NormalizeThermostat() {
  // The early controllers' row has modulating modes of its own that this page does not
  // offer: showing them as the last entry must not overwrite them.
  if (EarlyController()) return {};
  // Only values above 2, or beyond the list, need a rewrite. Under DX a stored 5 shows as entry 3,
  // and the row is rewritten to 4 so that it matches what the page shows.
  const int v = Value(SelectST1(FParams));
  const int count = static_cast<int>(ThermostatItems().size());
  if (v > 2 || v >= count) return SetThermostatIndex(ThermostatIndex());
  return {};
}

// The row receives the entry's mode number, not its index: index 3 under DX writes 4.
QList<int> TValveConfiguration::SetThermostatIndex(int index) {
  const QStringList items = ThermostatItems();
  if (index < 0 || index >= items.size()) return {};
  const int number = ThermostatModeNumber(items[index]);
  const int row = SelectST1(FParams);
  // On early controllers the thermostat row is an enum, so the number is stored as a position. On
  // later ones it is stored as a raw value, and only while a mode is chosen; under vmNone nothing
  // is written.
  if (EarlyController()) {
    if (SetPosition(row, number)) return {row};
  } else if (Mode() != vmNone) {
    if (SetValue(row, number)) return {row};
  }
  return {};
}

// DX, CCR and WDX always show the refrigerant. Flooded shows it only with pressure control by
// evaporation pressure.
bool TValveConfiguration::RefrigerantShown() const {
  const int mode = Mode();
  if (mode == vmDX || mode == vmCCR || mode == vmWDX) return true;
  return mode != vmNone && EvapPressureControl() && EvapPressureBy() == 1;
}

// Reheat needs a chosen mode and software 1.60 or later.
bool TValveConfiguration::ReheatShown() const { return Mode() != vmNone && Version().AtLeast(1, 60); }

// CCR uses the flooded base picture. With hot gas defrost a suffix is added: flooded mode, hot gas
// and D2B = 1 give "piping_flooded_hotgas_driptray".
QString TValveConfiguration::PipingPicture() const {
  const int mode = Mode();
  if (mode == vmNone) return {};
  const QString set = (mode == vmDX || mode == vmWDX) ? QStringLiteral("piping_dx") : QStringLiteral("piping_flooded");
  if (DefrostKind() != dkHotGas) return set;
  return set + (Value(D2B) == 1 ? QStringLiteral("_hotgas_driptray") : QStringLiteral("_hotgas"));
}

// DX and WDX share the liquid and suction captions; flooded and CCR use the feed and wet return
// captions.
QString TValveConfiguration::LiquidLineCaption() const {
  const int mode = Mode();
  return (mode == vmDX || mode == vmWDX) ? TrQ("Liquid line") : TrQ("Liquid feed line");
}

QString TValveConfiguration::ReturnLineCaption() const {
  const int mode = Mode();
  return (mode == vmDX || mode == vmWDX) ? TrQ("Suction line") : TrQ("Wet return line");
}

// Which liquid row holds the valves: R02 on early controllers, R2A or R2C for flooded
// evaporators, R2B for DX, R2D for the TrimFeed modes.
int TValveConfiguration::LiquidIndex() const {
  switch (Mode()) {
    case vmFlooded: {
      // A PWM flooded evaporator on later software stores 4 (entry 0, no valve) or 5 (solenoid) in
      // R2C; these are the two values SetPickerIndex writes.
      if (!EarlyController() && FloodedWithPWM()) return Value(R2C) == 4 ? 0 : 1;
      // The row lists "None" before the three solenoids: the picker shows the solenoids.
      const int v = Value(EarlyController() ? R02 : R2A);
      // Row values 1 to 3 become entries 0 to 2. A 0 or any other value selects no entry.
      return v >= 1 && v <= 3 ? v - 1 : -1;
    }
    case vmDX: {
      const int v = Value(R2B);
      // R2B holds 4 + 2 * valve + solenoid, the encoding WriteLiquidRow uses, so the even values
      // 4, 6 and 8 carry no solenoid. Example: 7 = 4 + 2 * 1 + 1 means MOVA with a solenoid, so
      // entry 1 is selected here.
      return (v == 4 || v == 6 || v == 8) ? 0 : 1;
    }
    case vmCCR:
    case vmWDX: {
      const int v = Value(R2D);
      // The same encoding in R2D with only two valves, so 4 and 6 are the values without a
      // solenoid.
      return (v == 4 || v == 6) ? 0 : 1;
    }
    default:
      return -1;
  }
}

// Decodes the valve half of the same encoding: (value - 4) / 2. Under DX, any value outside 4..7,
// including 0, shows as entry 2 (2 x PULVA). Under CCR or WDX, anything but 4 or 5 shows as 1. A
// flooded evaporator has PULVA as its only entry.
int TValveConfiguration::ExpansionIndex() const {
  switch (Mode()) {
    case vmFlooded:
      return 0;
    case vmDX: {
      const int v = Value(R2B);
      if (v == 4 || v == 5) return 0;
      if (v == 6 || v == 7) return 1;
      return 2;
    }
    case vmCCR:
    case vmWDX: {
      const int v = Value(R2D);
      return (v == 4 || v == 5) ? 0 : 1;
    }
    default:
      return -1;
  }
}

// Each call builds a fresh view from the current rows; nothing is cached between calls.
TValvePickerView TValveConfiguration::Picker(TValvePicker picker) const {
  TValvePickerView v;
  const int mode = Mode();
  const bool chosen = mode != vmNone;
  const bool hotGas = DefrostKind() == dkHotGas;
  const bool early = EarlyController();
  switch (picker) {
    case vpLiquidSolenoid:
      v.Visible = chosen;
      // A flooded evaporator without PWM (and every flooded one on early software) offers three
      // solenoid kinds, selected through R02 or R2A. Every other mode offers None or a solenoid,
      // under a title for that mode.
      if (mode == vmFlooded && (early || !FloodedWithPWM())) {
        v.Title = TrQ("Liquid feed valve");
        v.Entries = {E(TrQ("Solenoid"), DO1(), "sol_triva"), E(TrQ("Solenoid"), DO1(), "sol_serva"),
                     E(TrQ("Solenoid"), DO1(), "sol_mova")};
      } else {
        if (mode == vmFlooded) v.Title = TrQ("PWM liquid control solenoid");
        else if (mode == vmDX) v.Title = TrQ("DX solenoid");
        else if (mode == vmCCR) v.Title = TrQ("CCR solenoid");
        else v.Title = TrQ("WDX solenoid");
        v.Entries = {NoValve(), E(TrQ("Solenoid"), DO1(), "solenoid")};
      }
      v.Index = LiquidIndex();
      break;
    case vpExpansionValve:
      // Shown for DX, CCR and WDX, and for flooded with the PWM thermostat, where PULVA is the
      // only entry.
      v.Visible = mode == vmDX || mode == vmCCR || mode == vmWDX || FloodedWithPWM();
      if (mode == vmDX) {
        v.Title = TrQ("DX expansion valve");
        v.Entries = {E(TrQ("PULVA"), DO1(), "pulva"), E(TrQ("MOVA"), AO1(), "mova_mod"),
                     E(TrQ("2 x PULVA"), DO2(), "pulva_double")};
      } else if (mode == vmCCR || mode == vmWDX) {
        v.Title = mode == vmCCR ? TrQ("TrimFeed control valve") : TrQ("TrimFeed expansion valve");
        v.Entries = {E(TrQ("PULVA"), DO1(), "pulva"), E(TrQ("MOVA"), AO1(), "mova_mod")};
      } else {
        v.Title = TrQ("PWM liquid control valve");
        v.Entries = {E(TrQ("PULVA"), DO1(), "pulva")};
      }
      // A hidden picker selects no entry.
      v.Index = v.Visible ? ExpansionIndex() : -1;
      break;
    case vpWetReturn: {
      v.Visible = chosen;
      v.Title = TrQ("Wet return/suction line valve");
      // Without pressure control, D3A holds the entry index directly.
      int row = D3A;
      int offset = 0;
      if (!EvapPressureControl()) {
        v.Entries = {NoValve(),
                     E(TrQ("Soft opening"), DO2(), "soft_pilva_serva"),
                     E(TrQ("Soft opening"), DO2(), "soft_duova"),
                     E(TrQ("Soft opening"), DO1(), "soft_gliva"),
                     E(TrQ("Solenoid"), DO1(), "sol_serva"),
                     E(TrQ("Solenoid"), DO1(), "sol_mova"),
                     E(TrQ("Slow"), AO1(), "mova_slow")};
      } else {
        v.Entries = {E(TrQ("MOVA"), AO1(), "mova_mod"), E(TrQ("MOVA + PILVA"), AO1DO1(), "mova_mod_pilva")};
        // With pressure control the MOVA entries are stored from value 7 on. Above software 1.50
        // the list grows to five entries kept in D03, so a D03 of 9 selects entry 2; otherwise the
        // row is D3C.
        offset = 7;
        if (Version() > TDeviceVersion{1, 50}) {
          v.Entries << E(TrQ("SERVA + KORVA"), AO1(), "serva_korva")
                    << E(TrQ("SERVA + KORVA + PILVA"), AO1DO1(), "serva_korva_pilva")
                    << E(TrQ("SERVA + KORVA + MIVEX + PILVA"), AO1DO2(), "serva_korva_mivex_pilva");
          row = D03;
        } else {
          row = D3C;
        }
      }
      const int i = Value(row) - offset;
      // A value the list lacks, for example 9 in D3A with its seven entries, selects no entry.
      v.Index = i >= 0 && i < v.Entries.size() ? i : -1;
      break;
    }
    case vpHotGas: {
      v.Visible = chosen && hotGas;
      v.Title = TrQ("Hot gas defrost valve");
      v.Entries = {NoValve(),
                   E(TrQ("Soft opening"), DO2(), "soft_pilva_serva"),
                   E(TrQ("Soft opening"), DO2(), "soft_duova"),
                   E(TrQ("Solenoid"), DO1(), "sol_triva"),
                   E(TrQ("Solenoid"), DO1(), "sol_serva"),
                   E(TrQ("Solenoid"), DO1(), "sol_mova"),
                   E(TrQ("Slow"), AO1(), "mova_slow")};
      // D2A holds the entry index itself, and 0 means no valve.
      const int i = Value(D2A);
      v.Index = i >= 0 && i < v.Entries.size() ? i : -1;
      break;
    }
    case vpDefrostDrain: {
      v.Visible = chosen && hotGas;
      v.Title = TrQ("Drain valve");
      // DX and WDX get the drawings for direct expansion; flooded and CCR get the plain ones.
      const bool dx = mode == vmDX || mode == vmWDX;
      v.Entries = {E(TrQ("Pressure control"), QString(), dx ? "drain_pressure_dx" : "drain_pressure"),
                   E(TrQ("Pressure control"), QString(), dx ? "drain_pressure_pilot_dx" : "drain_pressure_pilot"),
                   E(TrQ("Liquid drain"), QString(), dx ? "drain_liquid_dx" : "drain_liquid")};
      // The catalogue's drain row may hold fewer kinds than we can draw: offer only
      // values the controller accepts.
      if (const TModbusParameter* p = P(D1B)) {
        // Keeps between one and three entries: an FMax of 1 keeps two, an FMax of 0 or below keeps
        // one, and an FMax of 5 keeps all three.
        const int n = std::clamp(static_cast<int>(p->FMax) + 1, 1, static_cast<int>(v.Entries.size()));
        v.Entries.resize(n);
      }
      const int i = Value(D1B);
      v.Index = i >= 0 && i < v.Entries.size() ? i : -1;
      break;
    }
    case vpDrainSolenoid: {
      v.Visible = chosen && hotGas;
      v.Title = TrQ("Drain solenoid");
      v.Entries = {NoValve(), E(TrQ("Drain solenoid"), DO1(), "drain_solenoid")};
      const int i = Value(D4A);
      // With only two entries, values above 1 select nothing.
      v.Index = i >= 0 && i < 2 ? i : -1;
      break;
    }
    case vpQuickDrain: {
      v.Visible = chosen && hotGas;
      v.Title = TrQ("Quick drain solenoid");
      v.Entries = {NoValve(), E(TrQ("Solenoid"), DO1(), "solenoid")};
      const int i = Value(D4B);
      v.Index = i >= 0 && i < 2 ? i : -1;
      break;
    }
    // vpCount only counts the pickers; it gives an empty, hidden view.
    case vpCount:
      break;
  }
  // No picker is visible while no mode is chosen, whatever its case set.
  if (!chosen) v.Visible = false;
  return v;
}

// Stops at the first problem, so at most one message is returned.
QStringList TValveConfiguration::ValidationErrors() const {
  const int mode = Mode();
  if (mode == vmNone) return {TrQ("Evaporator control mode is not defined")};
  if (mode == vmDX || mode == vmCCR || mode == vmWDX) {
    const TModbusParameter* p = P(R20);
    // Position 0 of the refrigerant row is "not used".
    if (!p || p->IntValue() <= 0) return {TrQ("Refrigerant is not defined")};
  }
  return {};
}

// The range check against ModeItems keeps a mode the software or family does not offer from being
// stored.
QList<int> TValveConfiguration::SetMode(int position) {
  if (position < 0 || position >= ModeItems().size()) return {};
  const int row = ModeRow();
  if (!SetPosition(row, position)) return {};
  QList<int> changed{row};
  // Runs only after the mode row is written, because ThermostatItems reads Mode(); the result may
  // add the thermostat row to the labels.
  changed << NormalizeThermostat();
  return changed;
}

// Refused under CCR and WDX. The thermostat is normalised afterwards because its list depends on
// pressure control.
QList<int> TValveConfiguration::SetEvapPressureControl(bool on) {
  if (!EvapPressureGroupEnabled()) return {};
  if (!SetValue(T26, on ? 1 : 0)) return {};
  QList<int> changed{T26};
  changed << NormalizeThermostat();
  return changed;
}

QList<int> TValveConfiguration::SetEvapPressureBy(int position) {
  // R04 is an enum row, so it is written as a position; the choice changes the thermostat list,
  // which is why normalisation follows.
  if (!SetPosition(R04, position)) return {};
  QList<int> changed{R04};
  changed << NormalizeThermostat();
  return changed;
}

QList<int> TValveConfiguration::SetDefrostKind(int kind) {
  // Rejects kinds outside the defrost enum before D1A is written as a position.
  if (kind < dkNone || kind > dkElectrical) return {};
  return SetPosition(D1A, kind) ? QList<int>{D1A} : QList<int>{};
}

QList<int> TValveConfiguration::SetDripTray(bool on) {
  // The drip tray exists only with hot gas defrost.
  if (!DripTrayEnabled()) return {};
  return SetValue(D2B, on ? 1 : 0) ? QList<int>{D2B} : QList<int>{};
}

QList<int> TValveConfiguration::SetDefrostStatus(bool on) {
  // Defrost status needs some defrost method to be chosen.
  if (DefrostKind() == dkNone) return {};
  return SetValue(D08, on ? 1 : 0) ? QList<int>{D08} : QList<int>{};
}

// Packs both pickers into one value, 4 + 2 * valveIndex + solenoid. Under DX, MOVA with a solenoid
// gives 7 and 2 x PULVA without one gives 8; under CCR and WDX the values run from 4 to 7. Other
// modes write nothing.
QList<int> TValveConfiguration::WriteLiquidRow(int solenoidIndex, int valveIndex) {
  // Any solenoid index other than 1 counts as no solenoid.
  const int with = solenoidIndex == 1 ? 1 : 0;
  switch (Mode()) {
    case vmDX:
      if (valveIndex < 0 || valveIndex > 2) return {};
      return SetValue(R2B, 4 + 2 * valveIndex + with) ? QList<int>{R2B} : QList<int>{};
    case vmCCR:
    case vmWDX:
      if (valveIndex < 0 || valveIndex > 1) return {};
      return SetValue(R2D, 4 + 2 * valveIndex + with) ? QList<int>{R2D} : QList<int>{};
    default:
      return {};
  }
}

QList<int> TValveConfiguration::SetPickerIndex(TValvePicker picker, int index) {
  // Checks against the current view, so a hidden picker or an index beyond its entries changes
  // nothing.
  const TValvePickerView view = Picker(picker);
  if (!view.Visible || index < 0 || index >= view.Entries.size()) return {};
  const int mode = Mode();
  switch (picker) {
    case vpLiquidSolenoid:
      if (mode == vmFlooded) {
        // A PWM flooded evaporator on later software stores 4 or 5 in R2C; the other flooded cases
        // store index + 1, because the row's 0 is "None".
        if (!EarlyController() && FloodedWithPWM())
          return SetValue(R2C, index == 0 ? 4 : 5) ? QList<int>{R2C} : QList<int>{};
        const int row = EarlyController() ? R02 : R2A;
        return SetValue(row, index + 1) ? QList<int>{row} : QList<int>{};
      }
      // Solenoid and expansion valve share one row: write it from both pickers.
      return WriteLiquidRow(index, std::max(ExpansionIndex(), 0));
    case vpExpansionValve:
      // The PWM expansion picker has PULVA as its only entry, so there is nothing to store.
      if (mode == vmFlooded) return {};
      // std::max turns an undecodable -1 into entry 0, so the other half of the shared value falls
      // back to its first choice.
      return WriteLiquidRow(std::max(LiquidIndex(), 0), index);
    case vpWetReturn:
      if (!EvapPressureControl()) return SetValue(D3A, index) ? QList<int>{D3A} : QList<int>{};
      // Follows the same version split as Picker, and adds 7 because the pressure-control entries
      // are stored from 7 on.
      if (Version() > TDeviceVersion{1, 50}) return SetValue(D03, index + 7) ? QList<int>{D03} : QList<int>{};
      return SetValue(D3C, index + 7) ? QList<int>{D3C} : QList<int>{};
    case vpHotGas:
      return SetValue(D2A, index) ? QList<int>{D2A} : QList<int>{};
    case vpDefrostDrain:
      return SetValue(D1B, index) ? QList<int>{D1B} : QList<int>{};
    case vpDrainSolenoid:
      return SetValue(D4A, index) ? QList<int>{D4A} : QList<int>{};
    case vpQuickDrain:
      return SetValue(D4B, index) ? QList<int>{D4B} : QList<int>{};
    case vpCount:
      break;
  }
  return {};
}

}  // namespace kv
