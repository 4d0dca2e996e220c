// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "devices/rdc210/models/valve_configuration.h"
#include "devices/rdc210/rdc210_labels.h"
#include "devices/rdc210/rdc210_properties.h"

using namespace kv;
namespace r = kv::rdc210;

namespace {

// The model works on the device's own parameter list, so model writes show up in V and values set
// with Set are seen by the model. The version is set before the model is built.
struct TValveFixture {
  std::unique_ptr<TDeviceProperties> Device;
  std::unique_ptr<TValveConfiguration> Model;
  TValveFixture(TDeviceType type, int major, int minor) {
    // Any type other than dtRDC260 gets RDC210 properties.
    if (type == dtRDC260) Device = TDeviceProperties::Create<TRDC260Properties>();
    else Device = TDeviceProperties::Create<TRDC210Properties>();
    Device->SetVersion(TDeviceVersion{major, minor});
    Model = std::make_unique<TValveConfiguration>(Device->Params(), type);
  }
  // V and Set go straight to the parameter rows and bypass the model, so the tests can check what
  // the model stored or give it stored values.
  int V(int label) const { return Device->Params()->Params(label)->IntValue(); }
  void Set(int label, int value) { Device->Params()->Params(label)->SetIntValue(value); }
  // Captions of the picker's entries, in the order they are listed.
  QStringList Captions(TValvePicker p) const {
    QStringList out;
    for (const TValveEntry& e : Model->Picker(p).Entries) out << e.Caption;
    return out;
  }
};

}  // namespace

// Each case gives the number of modes offered and the row they are stored in: three modes in R01
// for an RDC210 at 2.5, five in R1A for an RDC260, two at 1.20 and three from 1.21.
TEST(ValveConfiguration, ModesByFamilyAndSoftware) {
  struct Case {
    TDeviceType Type;
    int Major, Minor;
    int Count;
    const char* ModeRow;
  } cases[] = {
      {dtRDC210, 2, 5, 3, "R01"},
      {dtRDC260, 2, 5, 5, "R1A"},
      {dtRDC210, 1, 20, 2, "R01"},
      {dtRDC210, 1, 21, 3, "R01"},
  };
  for (const Case& c : cases) {
    TValveFixture f(c.Type, c.Major, c.Minor);
    SCOPED_TRACE(f.Device->Version().Text().toStdString());
    EXPECT_EQ(f.Model->ModeItems().size(), c.Count);
    EXPECT_EQ(f.Device->Params()->Params(f.Model->ModeRow())->FWPXLabel, QLatin1String(c.ModeRow));
    EXPECT_TRUE(f.Model->ModeHint().startsWith(QLatin1String(c.ModeRow)));
  }
  // The mode row lists -1 (none), 0 (flooded), 2 (DX): positions are written, not values.
  TValveFixture f(dtRDC210, 2, 5);
  // SetMode returns the labels it wrote; choosing DX writes position 2 of R01, which holds the
  // value 2.
  EXPECT_EQ(f.Model->SetMode(vmDX), QList<int>{} << r::R01);
  EXPECT_EQ(f.V(r::R01), 2);
  EXPECT_EQ(f.Model->Mode(), vmDX);
  f.Model->SetMode(vmFlooded);
  EXPECT_EQ(f.V(r::R01), 0);
  f.Model->SetMode(vmNone);
  EXPECT_EQ(f.V(r::R01), -1);
  // With mode none, validation reports the mode as missing.
  EXPECT_EQ(f.Model->ValidationErrors(), QStringList{"Evaporator control mode is not defined"});
  // An empty list means no row was written.
  EXPECT_TRUE(f.Model->SetMode(vmCCR).isEmpty());  // not offered on an RDC210
  TValveFixture g(dtRDC260, 2, 5);
  g.Model->SetMode(vmWDX);
  // WDX is stored in R1A as 4.
  EXPECT_EQ(g.V(r::R1A), 4);
}

// In DX the solenoid and expansion pickers share one R2B value. Solenoid 1 with expansion 1 gives
// 4 + 2*1 + 1 = 7.
TEST(ValveConfiguration, DxLiquidRowFromBothPickersAndBack) {
  TValveFixture f(dtRDC210, 2, 5);
  f.Model->SetMode(vmDX);
  EXPECT_EQ(f.Model->Picker(vpLiquidSolenoid).Title, "DX solenoid");
  EXPECT_EQ(f.Captions(vpExpansionValve), (QStringList{"PULVA", "MOVA", "2 x PULVA"}));
  f.Model->SetPickerIndex(vpLiquidSolenoid, 1);
  f.Model->SetPickerIndex(vpExpansionValve, 1);
  EXPECT_EQ(f.V(r::R2B), 7);
  EXPECT_EQ(f.Model->Picker(vpLiquidSolenoid).Index, 1);
  EXPECT_EQ(f.Model->Picker(vpExpansionValve).Index, 1);
  // Every stored value shows as its pair of pickers.
  for (int v = 4; v <= 9; ++v) {
    f.Set(r::R2B, v);
    EXPECT_EQ(f.Model->Picker(vpLiquidSolenoid).Index, v % 2) << v;
    EXPECT_EQ(f.Model->Picker(vpExpansionValve).Index, (v - 4) / 2) << v;
  }
  // The loop left R2B at 9 (expansion 2, solenoid 1); clearing the solenoid keeps expansion 2,
  // which gives 4 + 4 + 0 = 8.
  f.Model->SetPickerIndex(vpLiquidSolenoid, 0);
  EXPECT_EQ(f.V(r::R2B), 8);
  // The TrimFeed modes write their own row with two valves.
  TValveFixture g(dtRDC260, 2, 5);
  g.Model->SetMode(vmCCR);
  EXPECT_EQ(g.Model->Picker(vpExpansionValve).Title, "TrimFeed control valve");
  g.Model->SetPickerIndex(vpExpansionValve, 1);
  g.Model->SetPickerIndex(vpLiquidSolenoid, 0);
  // The CCR mode writes R2D, and its result matches 4 + 2*1 + 0 = 6.
  EXPECT_EQ(g.V(r::R2D), 6);
  EXPECT_EQ(g.Model->Picker(vpLiquidSolenoid).Index, 0);
  EXPECT_EQ(g.Model->Picker(vpExpansionValve).Index, 1);
}

TEST(ValveConfiguration, FloodedLiquidValveSkipsNoneOfItsRow) {
  TValveFixture f(dtRDC210, 2, 5);
  f.Model->SetMode(vmFlooded);
  f.Set(r::T1A, 1);
  EXPECT_EQ(f.Model->Picker(vpLiquidSolenoid).Title, "Liquid feed valve");
  EXPECT_FALSE(f.Model->Picker(vpExpansionValve).Visible);
  // The third solenoid is the MOVA one, value 3 of the row (0 there means no valve).
  f.Model->SetPickerIndex(vpLiquidSolenoid, 2);
  EXPECT_EQ(f.V(r::R2A), 3);
  f.Set(r::R2A, 0);
  EXPECT_EQ(f.Model->Picker(vpLiquidSolenoid).Index, -1);
  // PWM liquid control: its own solenoid row and a fixed pulse valve.
  f.Model->SetThermostatIndex(3);
  EXPECT_EQ(f.V(r::T1A), 5);
  EXPECT_TRUE(f.Model->FloodedWithPWM());
  EXPECT_EQ(f.Model->Picker(vpExpansionValve).Title, "PWM liquid control valve");
  EXPECT_EQ(f.Model->Picker(vpExpansionValve).Index, 0);
  f.Model->SetPickerIndex(vpLiquidSolenoid, 0);
  // With PWM, solenoid index 0 goes to R2C as 4.
  EXPECT_EQ(f.V(r::R2C), 4);
}

// With pressure control on, setting "by" to 0 leaves two thermostat entries and hides the
// refrigerant; setting it to 1 adds "Common On/Off" and shows the refrigerant.
TEST(ValveConfiguration, ThermostatListFollowsEvaporationPressureControl) {
  TValveFixture f(dtRDC210, 2, 5);
  f.Model->SetMode(vmFlooded);
  EXPECT_EQ(f.Model->ThermostatItems(),
            (QStringList{"None", "Individual On/Off", "Common On/Off", "PWM liquid control"}));
  f.Model->SetEvapPressureControl(true);
  f.Model->SetEvapPressureBy(0);
  EXPECT_EQ(f.Model->ThermostatItems(), (QStringList{"None", "Individual On/Off"}));
  EXPECT_FALSE(f.Model->RefrigerantShown());
  f.Model->SetEvapPressureBy(1);
  EXPECT_EQ(f.Model->ThermostatItems(), (QStringList{"None", "Individual On/Off", "Common On/Off"}));
  EXPECT_TRUE(f.Model->RefrigerantShown());
  // Pressure control stays on across a change of mode; with it off, DX ends its list with
  // "Modulating thermostat".
  f.Model->SetMode(vmDX);
  EXPECT_TRUE(f.Model->EvapPressureControl());
  f.Model->SetEvapPressureControl(false);
  EXPECT_EQ(f.Model->ThermostatItems().last(), "Modulating thermostat");
  // The TrimFeed modes have no evaporation pressure control whatever T26 holds.
  TValveFixture g(dtRDC260, 2, 5);
  // T26 is set directly, yet WDX reports the group disabled and control off, and the setter writes
  // nothing.
  g.Set(r::T26, 1);
  g.Model->SetMode(vmWDX);
  EXPECT_FALSE(g.Model->EvapPressureGroupEnabled());
  EXPECT_FALSE(g.Model->EvapPressureControl());
  EXPECT_TRUE(g.Model->SetEvapPressureControl(false).isEmpty());
}

TEST(ValveConfiguration, StoredModulatingModesSelectTheLastEntry) {
  struct Case {
    int Mode, Row, Stored, Written;
  } cases[] = {
      {vmDX, r::T1B, 4, 4},
      {vmDX, r::T1B, 3, 4},  // "Modulating" is shown, and kept, as the modulating thermostat
      {vmFlooded, r::T1A, 5, 5},
  };
  for (const Case& c : cases) {
    TValveFixture f(dtRDC210, 2, 5);
    f.Model->SetMode(c.Mode);
    f.Set(c.Row, c.Stored);
    // Stored 3 and 4 both show as the last entry; NormalizeThermostat rewrites 3 as 4, and a
    // flooded 5 stays 5.
    EXPECT_EQ(f.Model->ThermostatIndex(), f.Model->ThermostatItems().size() - 1) << c.Stored;
    f.Model->NormalizeThermostat();
    EXPECT_EQ(f.V(c.Row), c.Written) << c.Stored;
  }
  // An early controller keeps its own modulating mode; PWM cannot be stored there at all.
  TValveFixture early(dtRDC210, 1, 20);
  early.Model->SetMode(vmFlooded);
  early.Set(r::T01, 3);
  EXPECT_FALSE(early.Model->ThermostatItems().contains("PWM liquid control"));
  EXPECT_TRUE(early.Model->NormalizeThermostat().isEmpty());
  EXPECT_EQ(early.V(r::T01), 3);
}

TEST(ValveConfiguration, WetReturnValvesBySoftware) {
  struct Case {
    int Major, Minor;
    int Count;
    int Row;
  } cases[] = {{1, 50, 2, r::D3C}, {1, 60, 5, r::D03}};
  for (const Case& c : cases) {
    TValveFixture f(dtRDC210, c.Major, c.Minor);
    f.Model->SetMode(vmFlooded);
    f.Model->SetEvapPressureControl(true);
    EXPECT_EQ(f.Model->Picker(vpWetReturn).Entries.size(), c.Count);
    f.Model->SetPickerIndex(vpWetReturn, 1);
    EXPECT_EQ(f.V(c.Row), 8);
    EXPECT_EQ(f.Model->Picker(vpWetReturn).Index, 1);
  }
  TValveFixture f(dtRDC210, 2, 5);
  f.Model->SetMode(vmFlooded);
  // At 2.5 the row is D3A with seven entries, and index 6 stores 6.
  EXPECT_EQ(f.Model->Picker(vpWetReturn).Entries.size(), 7);
  f.Model->SetPickerIndex(vpWetReturn, 6);
  EXPECT_EQ(f.V(r::D3A), 6);
}

// Hot gas with a drip tray shows the four defrost pickers and gives the picture name.
TEST(ValveConfiguration, DefrostMethodShowsItsValvesAndPicture) {
  TValveFixture f(dtRDC210, 2, 5);
  f.Model->SetMode(vmDX);
  f.Model->SetDefrostKind(dkHotGas);
  f.Model->SetDripTray(true);
  EXPECT_EQ(f.Model->PipingPicture(), "piping_dx_hotgas_driptray");
  EXPECT_EQ(f.Model->ReturnLineCaption(), "Suction line");
  for (TValvePicker p : {vpHotGas, vpDefrostDrain, vpDrainSolenoid, vpQuickDrain})
    EXPECT_TRUE(f.Model->Picker(p).Visible) << p;
  EXPECT_TRUE(f.Model->DefrostStatusShown());
  // With no defrost the pickers hide, the drip tray is disabled and its setter writes nothing, and
  // the picture drops its defrost suffix.
  f.Model->SetDefrostKind(dkNone);
  for (TValvePicker p : {vpHotGas, vpDefrostDrain, vpDrainSolenoid, vpQuickDrain})
    EXPECT_FALSE(f.Model->Picker(p).Visible) << p;
  EXPECT_FALSE(f.Model->DefrostStatusShown());
  EXPECT_FALSE(f.Model->DripTrayEnabled());
  EXPECT_TRUE(f.Model->SetDripTray(false).isEmpty());
  EXPECT_EQ(f.Model->PipingPicture(), "piping_dx");
  f.Model->SetMode(vmFlooded);
  f.Model->SetDefrostKind(dkElectrical);
  EXPECT_EQ(f.Model->PipingPicture(), "piping_flooded");
  EXPECT_TRUE(f.Model->ElectricalCaptionShown());
  EXPECT_FALSE(f.Model->HotGasCaptionsShown());
  // The drain row holds no more kinds than its range.
  f.Model->SetDefrostKind(dkHotGas);
  const TModbusParameter* d1b = f.Device->Params()->Params(r::D1B);
  // The drain picker lists at most three entries and no more than D1B's range allows: a maximum of
  // 1 gives two entries. Index FMax + 1 lies past that range, so nothing is written.
  EXPECT_EQ(f.Model->Picker(vpDefrostDrain).Entries.size(), std::min(3, int(d1b->FMax) + 1));
  EXPECT_TRUE(f.Model->SetPickerIndex(vpDefrostDrain, int(d1b->FMax) + 1).isEmpty());
}

TEST(ValveConfiguration, RefrigerantRequiredForExpansionModes) {
  TValveFixture f(dtRDC210, 2, 5);
  f.Model->SetMode(vmDX);
  // In DX an R20 of 0 is reported as a missing refrigerant, and 25 clears the error; flooded mode
  // needs no refrigerant.
  f.Set(r::R20, 0);
  EXPECT_EQ(f.Model->ValidationErrors(), QStringList{"Refrigerant is not defined"});
  f.Set(r::R20, 25);
  EXPECT_TRUE(f.Model->ValidationErrors().isEmpty());
  f.Set(r::R20, 0);
  f.Model->SetMode(vmFlooded);
  EXPECT_TRUE(f.Model->ValidationErrors().isEmpty());
  EXPECT_TRUE(f.Model->ReheatShown());
  // Reheat is shown at 2.5 but not at 1.50.
  TValveFixture early(dtRDC210, 1, 50);
  early.Model->SetMode(vmFlooded);
  EXPECT_FALSE(early.Model->ReheatShown());
}
