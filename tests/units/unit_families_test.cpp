// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>

#include "model/process_state.h"
#include "units/unit_controller.h"

namespace kv {
namespace {

// Kelvin is the SI unit here, so 300 K is 300 − 273.15 = 26.85 °C; after selecting index 2 it is
// 26.85 × 1.8 + 32 = 80.33 °F.
TEST(UnitFamilies, TemperatureConvertsThroughCelsius) {
  TUnitController c;
  TUnitConvFamily& t = c.TemperatureUnit();
  EXPECT_EQ(t.UnitString(), "°C");
  EXPECT_NEAR(t.SIToUnit(300), 26.85, 1e-12);
  t.SetSelectedUnitIdx(2);
  EXPECT_NEAR(t.SIToUnit(300), 80.33, 1e-12);
  EXPECT_EQ(t.SIToString(300), "80.3");
  // Back from 0 °F: (0 − 32) / 1.8 + 273.15 = 255.3722… K.
  EXPECT_NEAR(t.UnitToSI(0), 255.37222222222222, 1e-9);
  EXPECT_NEAR(t.ConvertToNewUnit(100), 212, 1e-12);  // from °C, selected before
  // The second argument picks a unit by index, here 0, whatever unit is selected.
  EXPECT_EQ(t.SIToString(300, 0), "300");          // K shows no decimals
  EXPECT_EQ(t.GetUnitDescription(), "degree Fahrenheit");
}

// The unit count must match for each family in enum order. Then every unit must take three SI
// values, one negative and one large, to that unit and back within a relative 1e-9. ASSERT_EQ
// stops the test at the first family whose count differs.
TEST(UnitFamilies, EveryUnitOfEveryFamilyConvertsBackToTheStart) {
  TUnitController c;
  const int counts[kUnitFamilyCount] = {1, 3, 3, 8, 8, 3, 7, 7, 7, 4, 5, 3, 4, 3, 4, 2, 4, 4, 3, 3, 3, 8,
                                        5, 3, 4, 5, 5, 4, 2, 4, 2, 2, 3, 3, 2, 1, 1, 1, 1, 6, 5, 3, 5, 6};
  for (int f = 0; f < kUnitFamilyCount; ++f) {
    const TUnitConvFamily& fam = c.Family(static_cast<TUnitConvFamilyType>(f));
    ASSERT_EQ(fam.NumUnits(), counts[f]) << fam.FamilyName();
    for (int i = 0; i < fam.NumUnits(); ++i) {
      for (double si : {123.456, -0.0421, 98765.4}) {
        // Unit 0 serves as each family's SI unit, so Convert(0, i, si) expresses the SI value in
        // unit i.
        double u = fam.Convert(0, i, si);
        double back = fam.Convert(i, 0, u);
        EXPECT_NE(u, kConversionFailed) << fam.FamilyName() << " " << fam.UnitString(i);
        EXPECT_NEAR(back, si, 1e-9 * std::fabs(si)) << fam.FamilyName() << " " << fam.UnitString(i);
      }
      EXPECT_NE(fam.UnitString(i), "") << fam.FamilyName();
    }
  }
}

// Each case converts inUnit of the listed unit index to unit 0, for example 1 psi to 6894.757 Pa
// or 60 rpm to 2π rad/s. The tolerance is relative to the SI value.
TEST(UnitFamilies, FactorsAndSelectionAtStart) {
  TUnitController c;
  struct Case {
    TUnitConvFamilyType f;
    int index;
    double inUnit, inSI;
    const char* symbol;
  } cases[] = {
      {ufPressure, 7, 1, 6894.757, "psi"},
      {ufPressureDifference, 2, 1, 100000, "bar"},
      {ufCoolingCapacity, 5, 1, 3516.853, "TR"},
      {ufFlowCoefficient, 1, 36000, 1, "m^3/h"},
      {ufMass, 3, 1, 0.45359237, "lb"},  // the mass family converts through grams
      {ufMoistureCapacity, 5, 20, 0.001, "drop"},
      {ufRotationalSpeed, 2, 60, 2 * M_PI, "rpm"},
      {ufTemperatureDifference, 2, 9, 5, "°F"},
      {ufMassFlux, 2, 3.6, 1, "kg/(m^2·h)"},
      {ufTempDropPerLength, 2, 1, 1.8226888305628464, "°F/ft"},
  };
  for (const auto& k : cases) {
    const TUnitConvFamily& fam = c.Family(k.f);
    EXPECT_NEAR(fam.Convert(k.index, 0, k.inUnit), k.inSI, 1e-9 * k.inSI) << fam.FamilyName();
    EXPECT_EQ(fam.UnitString(k.index), k.symbol);
  }
  // Flow coefficient starts on index 1, m^3/h, described as Kv, while its SI unit stays unit 0.
  EXPECT_EQ(c.FlowCoefficientUnit().SelectedUnitIdx(), 1);
  EXPECT_EQ(c.FlowCoefficientUnit().GetUnitDescription(), "Kv");
  EXPECT_EQ(c.FlowCoefficientUnit().SIUnit(), &c.FlowCoefficientUnit().Unit(0));
  EXPECT_EQ(c.PressureUnit().UnitString(), "bar");
  EXPECT_EQ(c.MoistureCapacityUnit().UnitString(), "g");
  EXPECT_EQ(c.COPUnit().GetUnitDescription(), "COP");
  EXPECT_EQ(c.Family(ufNumber).FamilyName(), "Number");
  EXPECT_FALSE(c.Family(ufHeatFlowRate).Visible());
  EXPECT_TRUE(c.Family(ufMinorPower).Visible());
}

// Number is the identity, with "-" as symbol and description, and UnitToString shows 3.14159 with
// two decimals.
TEST(UnitFamilies, NumberFamilyPassesValuesThrough) {
  TUnitController c;
  const TUnitConvFamily& n = c.Family(ufNumber);
  EXPECT_EQ(n.SIToUnit(42.5), 42.5);
  EXPECT_EQ(n.UnitToSI(-3), -3);
  EXPECT_EQ(n.UnitString(), "-");
  EXPECT_EQ(n.GetUnitDescription(), "-");
  EXPECT_EQ(n.UnitToString(3.14159), "3.14");
}

TEST(UnitFamilies, SelectionAndPrecisionNotify) {
  TUnitController c;
  TUnitConvFamily& p = c.PressureUnit();
  int calls = 0;
  // The returned token identifies this callback for DeleteUnitConvChangeNotification below, and
  // each call passes the family itself as sender.
  int token = p.AddUnitConvChangeNotification([&](TUnitConvFamily* sender) {
    EXPECT_EQ(sender, &p);
    ++calls;
  });
  // An out-of-range index is ignored, so the selection stays at 2 (bar) and no callback runs.
  p.SetSelectedUnitIdx(8);  // eight units, 0 to 7
  EXPECT_EQ(p.SelectedUnitIdx(), 2);
  EXPECT_EQ(calls, 0);
  p.SetSelectedUnitIdx(2);  // the same index again still notifies
  EXPECT_EQ(calls, 1);
  // Precision for psi, index 7, only affects texts in that unit: 100000 Pa is 14.504 psi, shown as
  // 14.5.
  p.SetDigitsAndDecimals(7, 5, 1);  // not the selected unit: no notification
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(p.SIToString(100000, 7), "14.5");
  p.SetSignificantDigits(-1);  // ignored
  EXPECT_EQ(p.GetSignificantDigits(), 4);
  EXPECT_EQ(calls, 1);
  // Changing the selected unit's precision does notify; 123456 Pa is 1.23456 bar, shown with one
  // decimal as 1.2.
  p.SetMaxDecimals(1);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(p.SIToString(123456), "1.2");
  // Once deleted, the callback no longer runs, so the next selection leaves calls at 2.
  p.DeleteUnitConvChangeNotification(token);
  p.SetSelectedUnitIdx(0);
  EXPECT_EQ(calls, 2);
}

TEST(UnitFamilies, FailuresAndLookups) {
  TUnitController c;
  TUnitConvFamily& p = c.PressureUnit();
  // Bad indexes make Convert return kConversionFailed, while UnitString and SIToString throw
  // std::out_of_range.
  EXPECT_EQ(p.Convert(0, 8, 1), kConversionFailed);
  EXPECT_EQ(p.Convert(-1, 0, 1), kConversionFailed);
  EXPECT_THROW(p.UnitString(8), std::out_of_range);
  EXPECT_THROW(p.SIToString(1, 8), std::out_of_range);
  EXPECT_EQ(p.IndexOfUnit(StandardConvType("Pressure", "Pound-force per square inch")), 7);
  // A unit type outside the family gives 0, the index of its first unit, rather than a failure
  // value.
  EXPECT_EQ(p.IndexOfUnit(StandardConvType("Temperature", "Kelvin")), 0);  // not in the family

  // A unit whose type belongs to another conversion family cannot be converted to.
  TUnitConvFamily mixed("Mixed", false);
  mixed.Add(std::make_unique<TUnitConv>(StandardConvType("Pressure", "Bar")), false);
  mixed.Add(std::make_unique<TUnitConv>(StandardConvType("Temperature", "Kelvin")), true);
  // Both directions fail because the two units come from different standard conversion types.
  EXPECT_EQ(mixed.SIToUnit(1), kConversionFailed);
  EXPECT_EQ(mixed.UnitToSI(1), kConversionFailed);
}

// Uses the process-wide controller that CreateMainUnitController makes; UnitSetting and
// MainUnitController return it until DestroyMainUnitController.
TEST(UnitController, TemperatureSwitchAndUnitSetting) {
  TUnitController& c = CreateMainUnitController();
  ASSERT_EQ(UnitSetting(), &c);
  EXPECT_FALSE(ShowImperialUnits());
  // Fahrenheit is set on both temperature families and turns ShowImperialUnits on. Switching back
  // puts temperature on index 1 and difference on index 0.
  SetTemperatureUnit(false);
  EXPECT_EQ(c.TemperatureUnit().UnitString(), "°F");
  EXPECT_EQ(c.TemperatureDifferenceUnit().UnitString(), "°F");
  EXPECT_TRUE(ShowImperialUnits());
  SetTemperatureUnit(true);
  EXPECT_EQ(c.TemperatureUnit().SelectedUnitIdx(), 1);
  EXPECT_EQ(c.TemperatureDifferenceUnit().SelectedUnitIdx(), 0);
  EXPECT_FALSE(ShowImperialUnits());
  DestroyMainUnitController();
  EXPECT_EQ(UnitSetting(), nullptr);
  EXPECT_EQ(MainUnitController(), nullptr);
  SetTemperatureUnit(false);  // without a controller: nothing happens
}

// The first callback is deleted by its token before the controller dies, so its FAIL never runs.
// The other one receives the dying controller's own address.
TEST(UnitController, TellsHoldersWhenItGoesAway) {
  auto c = std::make_unique<TUnitController>();
  TUnitController* seen = nullptr;
  int removed = c->AddUnitHandlerFreeNotification([&](TUnitController*) { FAIL(); });
  c->AddUnitHandlerFreeNotification([&](TUnitController* s) { seen = s; });
  c->DeleteUnitHandlerFreeNotification(removed);
  TUnitController* raw = c.get();
  c.reset();
  EXPECT_EQ(seen, raw);
  // A second controller works with the same process-wide registry.
  TUnitController again;
  // 100000 Pa reads as 1 because a fresh controller starts pressure on bar.
  EXPECT_NEAR(again.PressureUnit().SIToUnit(100000), 1, 1e-12);
}

}  // namespace
}  // namespace kv
