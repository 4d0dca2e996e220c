// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QLocale>

#include "units/numeric_value_handler.h"

namespace kv {
namespace {

using LR = TNumericValueHandler::TLeaveResult;

// A temperature field as the device pages use it: bound to a controller, −50 … 50 °C.
struct TemperatureField : testing::Test {
  TUnitController controller;
  TNumericValueHandler h;
  std::vector<std::string> messages;
  int textChanges = 0;
  void SetUp() override {
    h.OnMessage = [this](const std::string& m) { messages.push_back(m); };
    h.OnTextChange = [this] { ++textChanges; };
    h.SetUnitController(&controller);
    h.SetUnitFamily(ufTemperature);
    h.SetMinMax(50, -50);
    h.SetValue(20);
  }
};

TEST_F(TemperatureField, TakesPrecisionFromTheSelectedUnit) {
  EXPECT_EQ(h.NumericType(), ntFixed);
  EXPECT_EQ(h.Decimals(), 1);
  EXPECT_EQ(h.SignificantDigits(), 4);
  EXPECT_NEAR(h.MinInSI(), 223.15, 1e-9);
  EXPECT_NEAR(h.ValueInSI(), 293.15, 1e-9);
  EXPECT_EQ(h.Text(), "20.0");
  EXPECT_EQ(h.GetUnitStr(), "°C");
  EXPECT_EQ(h.DisplayValueAndUnit(-5.25), "-5.3 °C");
}

TEST_F(TemperatureField, SilentValidationPullsOneStepInside) {
  h.SetValidate(vaSilent);
  h.Enter();
  EXPECT_EQ(h.Leave("80"), LR::lrExit);
  EXPECT_NEAR(h.Value(), 49.9, 1e-9);
  EXPECT_EQ(h.Text(), "49.9");
  h.Enter();
  EXPECT_EQ(h.Leave("-80"), LR::lrExit);
  EXPECT_NEAR(h.Value(), -49.9, 1e-9);
  EXPECT_TRUE(messages.empty());
  // Leaving without a change fires no exit event; a real change does.
  h.Enter();
  EXPECT_EQ(h.Leave(h.Text()), LR::lrNoEvent);
  EXPECT_EQ(h.Leave("12.5"), LR::lrExit);
  // The bound itself is in range, also when the text rounds it.
  EXPECT_EQ(h.Leave("50"), LR::lrExit);
  EXPECT_NEAR(h.Value(), 50, 1e-9);
}

TEST_F(TemperatureField, MessageValidationReportsAndKeepsFocus) {
  h.SetValidate(vaMessage);
  h.Enter();
  EXPECT_EQ(h.Leave("-80"), LR::lrKeepFocus);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Value = -80.0 °C\r\nValue must be between -50.0 °C and 50.0 °C");
  EXPECT_EQ(h.Text(), "-49.9");
  EXPECT_EQ(h.Leave("abc"), LR::lrKeepFocus);
  EXPECT_EQ(messages.back(), "abc is not a valid numeric input");
  EXPECT_NEAR(h.Value(), -49.9, 1e-9);  // unparsable text leaves the value
}

TEST_F(TemperatureField, PageMayVetoAValue) {
  EXPECT_EQ(h.Leave("10", [](double v, bool& ok) { ok = v > 15; }), LR::lrKeepFocus);
  EXPECT_NEAR(h.Value(), 20, 1e-9);
}

TEST_F(TemperatureField, TemperatureSwitchReformatsWithoutChangingSIValues) {
  TNumericValueHandler diff;
  diff.SetUnitController(&controller);
  diff.SetUnitFamily(ufTemperatureDifference);
  diff.SetValueInSI(5);
  h.SetValueInSI(300);
  EXPECT_EQ(h.Text(), "26.9");
  EXPECT_EQ(diff.Text(), "5.0");
  SetTemperatureUnit(controller, false);
  EXPECT_EQ(h.Text(), "80.3");
  EXPECT_EQ(h.GetUnitStr(), "°F");
  EXPECT_EQ(diff.Text(), "9.0");
  EXPECT_EQ(h.ValueInSI(), 300);
  EXPECT_EQ(diff.ValueInSI(), 5);
  h.SetValue(32);
  EXPECT_NEAR(h.ValueInSI(), 273.15, 1e-9);
  SetTemperatureUnit(controller, true);
  EXPECT_EQ(h.Text(), "0.0");
  // Kelvin has no decimals of its own.
  controller.TemperatureUnit().SetSelectedUnitIdx(0);
  EXPECT_EQ(h.Decimals(), 0);
  EXPECT_EQ(h.Text(), "273");
}

TEST_F(TemperatureField, ForgetsAControllerThatGoesAway) {
  auto other = std::make_unique<TUnitController>();
  h.SetUnitController(other.get());
  // Each controller follows its temperature family itself, hence one more.
  EXPECT_EQ(controller.TemperatureUnit().NotificationCount(), 1u);
  EXPECT_EQ(other->TemperatureUnit().NotificationCount(), 2u);
  other.reset();
  EXPECT_EQ(h.UnitController(), nullptr);
  EXPECT_EQ(h.GetUnitStr(), "-");
  EXPECT_EQ(h.Text(), "293.2");  // unconverted kelvin, still with the precision it had
  {
    TNumericValueHandler shortLived;
    shortLived.SetUnitController(&controller);
    shortLived.SetUnitFamily(ufPressure);
    EXPECT_EQ(controller.PressureUnit().NotificationCount(), 1u);
  }
  EXPECT_EQ(controller.PressureUnit().NotificationCount(), 0u);
}

TEST(NumericValueHandler, NoValueStateAndHint) {
  TNumericValueHandler h;
  h.SetValidate(vaNone);
  EXPECT_EQ(h.Text(), "0");
  EXPECT_EQ(h.Leave(""), LR::lrNoEvent);
  EXPECT_EQ(h.Text(), "");
  EXPECT_EQ(h.Value(), -1e308);
  EXPECT_EQ(h.GetTextHint(), "Default");
  h.SetDefaultLimit(-1.7e308);  // the default now counts as a value
  EXPECT_EQ(h.GetTextHint(), "-1E308");
  // With validation the default is validated like any value.
  h.SetValidate(vaSilent);
  h.SetMinMax(10, 0);
  EXPECT_EQ(h.Leave(""), LR::lrNoEvent);
  EXPECT_NEAR(h.Value(), 0.1, 1e-12);
}

TEST(NumericValueHandler, GeneralNotationStepAndIntegerTypes) {
  TNumericValueHandler h;
  h.SetMinMax(50, -50);
  double v = 80;
  EXPECT_FALSE(h.Valid(v));
  EXPECT_NEAR(v, 49.9, 1e-12);  // (50 − −50) / 10^3
  // A narrow range keeps its bounds.
  h.SetMinMax(0.002, 0.001);
  v = 1;
  EXPECT_FALSE(h.Valid(v));
  EXPECT_NEAR(v, 0.0019, 1e-15);
  EXPECT_NEAR(h.Max(), 0.002, 1e-15);
  // Fixed notation with a step wider than the range widens it to two steps.
  h.SetNumericType(ntFixed);
  h.SetDecimals(2);
  v = 1;
  EXPECT_FALSE(h.Valid(v));
  EXPECT_NEAR(h.Max(), 0.021, 1e-15);
  EXPECT_NEAR(v, 0.011, 1e-15);

  TNumericValueHandler w;
  w.SetNumericType(ntFixed);
  w.SetDataType(dtWord);
  EXPECT_EQ(w.NumericType(), ntGeneral);
  EXPECT_EQ(w.MinInSI(), 0);  // clamped to the type
  EXPECT_EQ(w.MaxInSI(), 65535);
  w.SetMinMaxInSI(100, 10);
  EXPECT_EQ(w.Leave("250"), LR::lrExit);  // integer types have no step
  EXPECT_EQ(w.Value(), 100);
  w.SetValueInSI(12.5);
  EXPECT_EQ(w.Text(), "12");  // halves to even
  w.SetMinInSI(-5);           // below the type: the type's lowest
  EXPECT_EQ(w.MinInSI(), 0);
  EXPECT_FALSE(w.FilterKey("e", false).has_value());
}

TEST(NumericValueHandler, BoundsKeepTheValueInside) {
  TNumericValueHandler h;
  h.SetValueInSI(5);
  h.SetMinMaxInSI(1, 3);  // swapped
  EXPECT_EQ(h.MinInSI(), 1);
  EXPECT_EQ(h.MaxInSI(), 3);
  EXPECT_EQ(h.ValueInSI(), 3);
  h.SetMinInSI(4);  // above the maximum: lowered to it
  EXPECT_EQ(h.MinInSI(), 3);
  h.SetMaxInSI(10);
  h.SetMinInSI(6);
  EXPECT_EQ(h.ValueInSI(), 6);
  h.StoreValue();
  h.SetValueInSI(6 * (1 + 1e-13));
  EXPECT_FALSE(h.ValueChanged());
  h.SetValueInSI(6.001);
  EXPECT_TRUE(h.ValueChanged());
}

TEST(NumericValueHandler, CommaLocaleKeysAndText) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  TNumericValueHandler h;
  h.SetValueInSI(1.5);
  EXPECT_EQ(h.Text(), "1,5");
  EXPECT_EQ(h.FilterKey(".", false), ",");
  EXPECT_EQ(h.FilterKey("e", false), "e");
  EXPECT_FALSE(h.FilterKey("x", false).has_value());
  EXPECT_EQ(h.FilterKey("v", true), "v");  // Ctrl+V passes
  EXPECT_EQ(h.ValueFromText("2,25"), 2.25);
  EXPECT_FALSE(h.ParseText("2.25").has_value());
  QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace kv
