// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QLocale>

#include "model/process_state.h"
#include "modbus/parameter_handler.h"
#include "tests/modbus/modbus_test_util.h"
#include "tests/modbus/test_parameter_control.h"

namespace kv {
namespace {

using test::TTestControl;

// Row indices in the order AddRows adds them; pCount is the row count and also the index of the
// first additional parameter.
enum { pInt, pTemp, pFlag, pTime, pMode, pBig, pAction, pHeat, pLimit, pCount };

// A small catalogue: one row of every kind, a row shown only in one mode and a row whose
// maximum follows another.
void AddRows(TModbusItemList* sender) {
  // The callback gets the list as its base type; the cast relies on it being a
  // TModbusParameterList.
  auto* l = static_cast<TModbusParameterList*>(sender);
  // Every row uses groups G and S, is backed up, first appears in version 1 and has "About " plus
  // its name as the description, which the status-list test depends on.
  auto add = [l](const char* code, const char* name, const char* enums, double min, double max, double factory,
                 int dec, TModbusParameterType t, uint16_t addr, TVisibleFunc vis = {}, TMinMaxValFunc maxFunc = {}) {
    return l->AddParameter({.WPXLabel = code,
                            .Group1 = "G",
                            .Group2 = "S",
                            .Name = name,
                            .Description = QStringLiteral("About ") + name,
                            .EnumStr = enums,
                            .Min = min,
                            .Max = max,
                            .Factory = factory,
                            .MaxValFunc = maxFunc,
                            .Decimals = dec,
                            .ParamType = t,
                            .VisibleFunc = vis,
                            .Backup = true,
                            .MajorVersion = 1,
                            .ModbusAddress = addr});
  };
  // The fractional limits -5.4 and 20.6 show that integer controls get a rounded range: -5 to 21.
  add("i01", "Count", "", -5.4, 20.6, 3, 0, mptInt, 10);
  // Scaled float with one decimal; the factory value -2.5 °C shows as 270.65 in a kelvin control.
  add("t01", "Temperature", "", -40, 60, -2.5, 1, mptScaledFloat, 11);
  add("b01", "Flag", "", 0, 1, 1, 0, mptBoolOn, 12);
  // A factory value of 90 minutes shows as 01:30; 1439 is 23:59.
  add("m01", "Start time", "", 0, 1439, 90, 0, mptMinutes, 13);
  add("o01", "Mode", "0:Off;1:Cool;2:Heat", 0, 2, 1, 0, mptEnum, 14);
  QStringList entries;
  // Twenty-five entries of the form "i:Entry i", more than a drop-down list may show at once.
  for (int i = 0; i < 25; ++i) entries << QStringLiteral("%1:Entry %1").arg(i);
  const QString big = entries.join(QLatin1Char(';'));
  add("e25", "Choice", big.toLatin1().constData(), 0, 24, 0, 0, mptEnum, 15);
  // Declared as mptInt; once it is bound to a button, the test expects mptManualAction.
  add("a01", "Reset", "", 0, 1, 0, 0, mptInt, 16);
  add("h01", "Heat offset", "", -10, 10, 1, 1, mptScaledFloat, 17,
      [](const TModbusItemList* p) { return p->IntVal(pMode) == 2; });
  add("l01", "Limit", "", 0, 100, 5, 0, mptInt, 18, {},
      [](const TModbusItemList* p) { return static_cast<float>(p->IntVal(pInt) * 2); });
}

class ParameterHandler : public ::testing::Test {
 protected:
  void SetUp() override {
    // Version 2.0 is later than the first version 1 of every row, so the version checks pass
    // unless a test lowers it.
    SetCurrentDeviceVersion(2, 0);
    SetUIChangeEventsEnabled(true);
    // Initialize fills the catalogue through this callback, so the callback is set first.
    H.FOnAddParameters = AddRows;
    H.Initialize();
  }
  TModbusParameter* P(int i) { return H.Param(i); }

  TParameterHandler H;
};

TEST_F(ParameterHandler, InitializeRefillsTheCatalogue) {
  EXPECT_EQ(H.Params()->Count(), pCount);
  // A second Initialize replaces the rows instead of adding to them, so the count stays at pCount.
  H.Initialize();
  EXPECT_EQ(H.Params()->Count(), pCount);
  EXPECT_EQ(H.ItemList(), H.ParamList());
}

TEST_F(ParameterHandler, BindingShowsValuesRangesItemsAndHints) {
  TTestControl spin(pckSpinEdit, "spin"), temp(pckNumericInput, "temp", ufTemperature), check(pckCheckBox, "chk"),
      time(pckMaskedEdit, "time"), mode(pckComboBox, "mode"), big(pckImagePicker, "big"), button(pckButton, "btn"),
      label(pckCompanion, "label");
  // Binding writes values into the controls; any change event raised while it does so fails the
  // test.
  spin.OnChange = temp.OnChange = check.OnChange = [](TTestControl*) { FAIL() << "binding raised a change event"; };
  // A companion keeps its own hint; only the main control gets the generated hint.
  label.SetHint("my own hint");
  H.SetUIControls(pInt, {&spin}, {&label});
  H.SetUIControls(pTemp, {&temp}, {});
  H.SetUIControls(pFlag, {&check}, {});
  H.SetUIControls(pTime, {&time}, {});
  H.SetUIControls(pMode, {&mode}, {});
  H.SetUIControls(pBig, {&big}, {});
  H.SetUIControls(pAction, {&button}, {});

  // Integer: rounded static range.
  EXPECT_EQ(spin.MinValue(), -5);
  // 20.6 rounds up to 21.
  EXPECT_EQ(spin.MaxValue(), 21);
  EXPECT_EQ(spin.Value(), 3);
  // Temperatures go to the numeric input in kelvin, range included.
  EXPECT_NEAR(temp.Value(), 270.65, 1e-4);
  EXPECT_NEAR(temp.MinValue(), 233.15, 1e-4);
  EXPECT_NEAR(temp.MaxValue(), 333.15, 1e-4);
  EXPECT_TRUE(check.Checked());
  EXPECT_EQ(time.Text(), "01:30");
  EXPECT_EQ(mode.Items(), (QStringList{"Off", "Cool", "Heat"}));
  // The factory value 1 selects the second item, Cool.
  EXPECT_EQ(mode.ItemIndex(), 1);
  EXPECT_EQ(mode.DropDownCount(), 3);
  EXPECT_EQ(big.ItemCount(), 25);
  EXPECT_EQ(big.DropDownCount(), 20);  // never more than 20 lines
  EXPECT_EQ(P(pAction)->FParamType, mptManualAction);

  // TTestControl raises an event on every change while its hook is attached, so a count of 0 with
  // the hook attached means binding detached the hook while it set values and attached it again
  // afterwards.
  for (TTestControl* c : {&spin, &temp, &check, &time, &mode, &big, &button}) {
    EXPECT_EQ(c->RaisedEvents, 0) << c->Name().toStdString();
    EXPECT_TRUE(c->ChangeHookAttached()) << c->Name().toStdString();
  }
  // The tag is the row index: 0 for the spin edit and 5 for the image picker.
  EXPECT_EQ(spin.Tag(), pInt);
  EXPECT_EQ(big.Tag(), pBig);
  // The generated hint is the code, a dot, a space and the name.
  EXPECT_EQ(spin.Hint(), "i01. Count");
  EXPECT_TRUE(spin.ShowHint());
  EXPECT_EQ(label.Hint(), "my own hint");
  // Companion controls are not counted among the row's controls.
  EXPECT_EQ(P(pInt)->FUIControls.size(), 1u);
  EXPECT_TRUE(UIChangeEventsEnabled());  // restored after binding
}

TEST_F(ParameterHandler, ControlsOfTheWrongKindAreRefused) {
  // Each case binds a control kind that the row's type cannot use and expects EParameterBinding
  // with exactly this message.
  struct Case {
    int Row;
    TParameterControlKind Kind;
    const char* Message;
  } cases[] = {
      {pInt, pckNumericInput, "Error setting integer for wrong"},
      {pInt, pckCheckBox, "Error setting integer for wrong"},
      {pTemp, pckSpinEdit, "Error setting float for wrong"},
      {pMode, pckSpinEdit, "Error filling enum parameters for wrong"},
      {pMode, pckMaskedEdit, "Error filling enum parameters for wrong"},
  };
  for (const Case& c : cases) {
    TTestControl wrong(c.Kind, "wrong");
    try {
      H.SetUIControls(c.Row, {&wrong}, {});
      // Reached only when no exception was thrown.
      ADD_FAILURE() << c.Message;
    } catch (const EParameterBinding& e) {
      EXPECT_EQ(std::string(e.what()), c.Message);
    }
  }
  // A combo box whose item index is the value is a valid integer control.
  TTestControl combo(pckComboBox, "combo");
  EXPECT_NO_THROW(H.SetUIControls(pInt, {&combo}, {}));
}

// An edit in one control reaches the value and every other control of the row, without
// those raising change events of their own.
TEST_F(ParameterHandler, TwoControlsOfOneRowStayInStep) {
  // The kelvin control gets the value plus 273.15; a temperature-difference control gets the
  // stored Celsius value unchanged.
  TTestControl kelvin(pckNumericInput, "k", ufTemperature), plain(pckNumericInput, "c", ufTemperatureDifference),
      manual(pckNumericInput, "manual", ufTemperature);
  H.SetUIControls(pTemp, {&kelvin, &plain}, {});
  // The manually maintained control is not in the row's list, yet each edit updates it in kelvin
  // and calls its change callback once.
  P(pTemp)->FManualMaintainedControl = &manual;
  int manualChanges = 0;
  P(pTemp)->FDoManMaintControlChange = [&](TModbusParameter*) { ++manualChanges; };
  // Wired the way a page would be: each user edit calls UpdateValueFromUIValueEdit.
  kelvin.OnChange = plain.OnChange = [this](TTestControl* c) { H.UpdateValueFromUIValueEdit(c); };

  // 278.15 K is 5.0 °C.
  kelvin.UserSetValue(278.15);
  EXPECT_NEAR(P(pTemp)->FValue, 5.0, 1e-4);
  EXPECT_NEAR(plain.Value(), 5.0, 1e-4);
  EXPECT_NEAR(manual.Value(), 278.15, 1e-4);
  EXPECT_EQ(manualChanges, 1);

  plain.UserSetValue(-12.5);
  EXPECT_NEAR(P(pTemp)->FValue, -12.5, 1e-4);
  // -12.5 + 273.15 = 260.65.
  EXPECT_NEAR(kelvin.Value(), 260.65, 1e-4);
  EXPECT_EQ(kelvin.RaisedEvents, 1);  // only the user's own edit
  EXPECT_EQ(plain.RaisedEvents, 1);
  // One call per edit, so 2 after two edits.
  EXPECT_EQ(manualChanges, 2);
}

TEST_F(ParameterHandler, EditsTakeValuesByControlKind) {
  TTestControl spin(pckSpinEdit, "spin"), check(pckCheckBox, "chk"), time(pckMaskedEdit, "time"),
      mode(pckComboBox, "mode"), count(pckComboBox, "count");
  H.SetUIControls(pInt, {&spin}, {});
  H.SetUIControls(pFlag, {&check}, {});
  H.SetUIControls(pTime, {&time}, {});
  H.SetUIControls(pMode, {&mode}, {});
  int enumChanges = 0;
  P(pMode)->FNotifyEnumChange = [&](TModbusItem*) { ++enumChanges; };

  spin.SetMaxValue(1e6);  // the spin lets more through than the row allows...
  // The stored value becomes 50: the row's maximum of 20.6 is not applied here, and 50.4 becomes a
  // whole number.
  spin.UserSetValue(50.4);
  H.UpdateValueFromUIValueEdit(&spin);
  EXPECT_EQ(P(pInt)->IntValue(), 50);
  // SetMaxValue leaves the control's value at 50.4, so the handler itself limits the value to the
  // control's maximum and stores 21.
  spin.SetMaxValue(21);  // ...and its own range is what clamps
  H.UpdateValueFromUIValueEdit(&spin);
  EXPECT_EQ(P(pInt)->IntValue(), 21);

  check.UserSetChecked(false);
  H.UpdateValueFromUIValueEdit(&check);
  EXPECT_EQ(P(pFlag)->IntValue(), 0);
  time.UserSetText("12:05");
  H.UpdateValueFromUIValueEdit(&time);
  // 12 × 60 + 5 = 725 minutes.
  EXPECT_EQ(P(pTime)->IntValue(), 725);
  mode.UserSetItemIndex(2);
  // Enum combo boxes go through UpdateValueFromUIValueEnum, which also calls the row's
  // FNotifyEnumChange once.
  H.UpdateValueFromUIValueEnum(&mode);
  EXPECT_EQ(P(pMode)->IntValue(), 2);
  EXPECT_EQ(enumChanges, 1);

  // Programmatic updates put the values back into the controls silently.
  P(pInt)->SetIntValue(-3);
  P(pTime)->SetIntValue(0);
  // Events so far; the update below must not add any.
  const int before = spin.RaisedEvents + time.RaisedEvents;
  H.UpdateUIValuesFromValues();
  EXPECT_EQ(spin.Value(), -3);
  EXPECT_EQ(time.Text(), "00:00");
  EXPECT_EQ(spin.RaisedEvents + time.RaisedEvents, before);
}

// Rows that do not apply stay on screen, greyed; the UI selection follows the enabling.
TEST_F(ParameterHandler, HiddenRowsAreDisabledNotHiddenAndLeaveTheUISelection) {
  TTestControl mode(pckComboBox, "mode"), heat(pckNumericInput, "heat", ufTemperatureDifference),
      unit(pckCompanion, "unit");
  H.SetUIControls(pMode, {&mode}, {});
  // The heat row has a companion that is enabled and disabled together with its main control.
  H.SetUIControls(pHeat, {&heat}, {&unit});
  // Mode still holds its factory value 1, so the heat row's visibility test fails.
  H.UpdateUIVisible();
  EXPECT_FALSE(heat.Enabled());
  EXPECT_FALSE(unit.Enabled());
  EXPECT_TRUE(heat.IsVisible());
  EXPECT_FALSE(H.MainEnabled(P(pHeat)));
  TLabelList sel = H.UISelection();
  // pHeat is left out because it does not apply.
  EXPECT_EQ(sel, (TLabelList{pMode}));  // rows without controls are not shown either

  // Mode 2 (Heat) makes the heat row apply.
  mode.UserSetItemIndex(2);
  H.UpdateValueFromUIValueEnum(&mode);
  EXPECT_TRUE(heat.Enabled());
  EXPECT_TRUE(unit.Enabled());
  // The newly enabled control is brought to the front at least once.
  EXPECT_GT(heat.FrontCount, 0);
  EXPECT_EQ(H.UISelection(), (TLabelList{pMode, pHeat}));

  // A manually maintained control decides by its own state.
  TTestControl manual(pckCheckBox, "manual");
  // From here MainEnabled follows the manual control's visibility.
  P(pFlag)->FManualMaintainedControl = &manual;
  EXPECT_TRUE(H.MainEnabled(P(pFlag)));
  manual.FVisible = false;
  EXPECT_FALSE(H.MainEnabled(P(pFlag)));
  P(pFlag)->FManualMaintainedControl = nullptr;
  // With a manually maintained row and no control, the device version decides.
  P(pFlag)->FUIControlManuallyMaintained = true;
  EXPECT_TRUE(H.MainEnabled(P(pFlag)));  // version 2.0 is past the row's first version 1.0
  SetCurrentDeviceVersion(0, 90);
  // 0.90 is below the row's first version of 1.0.
  EXPECT_FALSE(H.MainEnabled(P(pFlag)));
}

TEST_F(ParameterHandler, DynamicRangeFollowsOtherRows) {
  TTestControl count(pckSpinEdit, "count"), limit(pckSpinEdit, "limit");
  H.SetUIControls(pInt, {&count}, {});
  H.SetUIControls(pLimit, {&limit}, {});
  EXPECT_EQ(limit.MaxValue(), 100);  // the static range first
  count.UserSetValue(7);
  H.UpdateValueFromUIValueEdit(&count);
  // Count 7 × 2 = 14; the minimum stays at the static 0.
  EXPECT_EQ(limit.MaxValue(), 14);
  EXPECT_EQ(limit.MinValue(), 0);
}

TEST_F(ParameterHandler, StatusListAlignsOnEqualsOrSaysNoSignals) {
  QStringList lines{"old"};
  // The only row asked for does not apply while mode is 1, so the old content is replaced by this
  // single line.
  H.AddStatusToList({pHeat}, lines, true, false);  // the heat offset is not visible now
  EXPECT_EQ(lines, QStringList{"No signals configured"});

  H.AddStatusToList({pInt, pMode, pHeat}, lines, true, true);
  // pHeat is still left out; dots pad each description to the longest one, so "About Mode."
  // matches the 11 characters of "About Count" and the equals signs line up.
  EXPECT_EQ(lines, (QStringList{"i01. About Count = 3", "o01. About Mode. = Cool"}));
  H.AddStatusToList({pInt, pFlag}, lines, false, false);
  // With the first flag false, the name is added before the description; "Flag. About Flag.." is
  // padded to the 18 characters of "Count. About Count".
  EXPECT_EQ(lines, (QStringList{"i01. Count. About Count = 3", "b01. Flag. About Flag.. = " +
                                                                   P(pFlag)->DisplayValueStrUnit()}));
}

TEST_F(ParameterHandler, AdditionalParametersFromAFile) {
  test::TTempDir dir;
  // Five entries: two on/off pairs, two percentages and one entry with a blank name.
  const QString file = dir.Write(
      "extra.addparams",
      "[General]\nNumParams=5\n[Parameters]\n"
      "Name_0=Compressor\nMinValue_0=OFF\nMaxValue_0=ON\nFactoryValue_0=OFF\nType_0=Plot\n"
      "Name_1=Load\nUnit_1=%\nDecimals_1=0\nMinValue_1=0\nMaxValue_1=100\nModbusAddress_1=2001\n"
      "Name_2=Valve\nUnit_2=%\nDecimals_2=1\nMinValue_2=0\nMaxValue_2=100\n"
      "Name_3=   \n"
      "Name_4=Door\nMinValue_4=No\nMaxValue_4=Yes\nFactoryValue_4=No\nType_4=Parameter\n");
  QString err;
  // The blank entry is skipped, so four rows follow the catalogue.
  ASSERT_TRUE(H.LoadAdditionalParams(file, &err)) << err.toStdString();
  ASSERT_EQ(H.Params()->Count(), pCount + 4);
  TModbusParameter* a = P(pCount);
  // Additional rows are labelled Custom_ plus their entry number in two digits.
  EXPECT_EQ(a->WPXLabel(), "Custom_00");
  EXPECT_EQ(a->FParamType, mptBoolOn);
  EXPECT_EQ(a->FMin, 0);
  EXPECT_EQ(a->FMax, 1);
  // Type Plot makes the row read-only.
  EXPECT_TRUE(a->FRO);  // plotted only
  // Without a ModbusAddress the row gets 1000; entry 1 asks for 2001 and gets it.
  EXPECT_EQ(a->FAddr, 1000);
  EXPECT_EQ(a->FGroup1, "Custom params");
  EXPECT_TRUE(a->FAdditionalParam);
  EXPECT_EQ(P(pCount + 1)->FParamType, mptInt);
  EXPECT_EQ(P(pCount + 1)->FAddr, 2001);
  // One decimal makes this percentage a scaled float, while zero decimals gave an integer.
  EXPECT_EQ(P(pCount + 2)->FParamType, mptScaledFloat);
  EXPECT_EQ(P(pCount + 3)->WPXLabel(), "Custom_04");  // the blank entry keeps its number free
  // No/Yes texts give mptBoolYes; Type Parameter leaves the row writable.
  EXPECT_EQ(P(pCount + 3)->FParamType, mptBoolYes);
  EXPECT_FALSE(P(pCount + 3)->FRO);

  // Loading again replaces them; clearing leaves the catalogue.
  ASSERT_TRUE(H.LoadAdditionalParams(file));
  EXPECT_EQ(H.Params()->Count(), pCount + 4);
  H.ClearAdditionalParams();
  EXPECT_EQ(H.Params()->Count(), pCount);
  // A count far beyond the entries costs nothing.
  const QString absurd = dir.Write("absurd.addparams", "[General]\nNumParams=2000000000\n[Parameters]\nName_0=X\n");
  // Only the one named entry becomes a row.
  ASSERT_TRUE(H.LoadAdditionalParams(absurd));
  EXPECT_EQ(H.Params()->Count(), pCount + 1);
}

// Manual actions over TCP: the word 1 goes to the row's register; the device may drop
// the link while acting, which is no error.
TEST_F(ParameterHandler, ManualActionWritesOneAndIgnoresTcpErrors) {
  test::TDevSim sim;
  QString err;
  // The fault option names 16, the register of the Reset row; even so, the test expects no
  // recorded error.
  ASSERT_TRUE(sim.StartTcp("10-20 0\n", {"--fault", "0:exception:4@16"}, &err)) << err.toStdString();
  auto link = test::MakeTcpLink(sim.TcpPort());
  H.SetMBHandler(link.get());
  TTestControl button(pckButton, "reset"), spin(pckSpinEdit, "count");
  H.SetUIControls(pAction, {&button}, {});
  H.SetUIControls(pInt, {&spin}, {});
  // The button's tag leads to pAction, whose register is 16; the request log must show a function
  // 6 write there.
  H.ExecuteManualAction(&button);
  ASSERT_TRUE(WaitForTransactionsToFinish(H));
  EXPECT_FALSE(H.HasErrors()) << H.Errors().join("\n").toStdString();
  // The row's own value turns true after the action.
  EXPECT_TRUE(P(pAction)->BoolVal());
  EXPECT_TRUE(sim.Requests().join("|").contains("fc=6 start=16")) << sim.Requests().join("|").toStdString();

  P(pInt)->SetIntValue(9);
  // Register 10 then reads 9, so for this row the current value is written, not 1.
  H.ExecuteManualActions({pInt});
  ASSERT_TRUE(WaitForTransactionsToFinish(H));
  // Reads one word from register 10; RawValueList returns the words read.
  H.ReadValuesFromDevice(uint16_t(10), 1);
  ASSERT_TRUE(WaitForTransactionsToFinish(H));
  EXPECT_EQ(H.RawValueList(), TLabelList{9});
}

}  // namespace
}  // namespace kv
