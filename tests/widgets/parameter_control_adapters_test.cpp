// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/parameter_control_adapters.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>

#include "model/process_state.h"
#include "modbus/parameter_handler.h"
#include "tests/widgets/numerical_input_test.h"
#include "units/unit_controller.h"
#include "widgets/labeled_numerical_input.h"

namespace kv {
namespace {

using test::Settle;
using test::TypeAndLeave;

// These indices must follow the order in which AddRows adds its rows, because they are passed to
// H.Param and SetUIControls as row numbers.
enum { pInt, pTemp, pFlag, pTime, pMode, pBig, pAction, pHeat, pLimit, pCount };

// One row of every kind, a row that applies only in one mode and a row whose maximum
// follows another.
void AddRows(TModbusItemList* sender) {
  // The handler passes itself as a TModbusItemList, and this cast takes it to be the parameter
  // list.
  auto* l = static_cast<TModbusParameterList*>(sender);
  // Every row gets groups "G" and "S", a description of "About " plus its name, Backup on and
  // MajorVersion 1.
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
  // The fractional limits are rounded for the spin box: the binding test expects -5.4 to become -5
  // and 20.6 to become 21.
  add("i01", "Count", "", -5.4, 20.6, 3, 0, mptInt, 10);
  add("t01", "Temperature", "", -40, 60, -2.5, 1, mptScaledFloat, 11);
  add("b01", "Flag", "", 0, 1, 1, 0, mptBoolOn, 12);
  // The value is counted in minutes: the factory value 90 shows as "01:30", and typing "0245"
  // stores 2·60 + 45 = 165.
  add("m01", "Start time", "", 0, 1439, 90, 0, mptMinutes, 13);
  add("o01", "Mode", "0:Off;1:Cool;2:Heat", 0, 2, 1, 0, mptEnum, 14);
  QStringList entries;
  for (int i = 0; i < 25; ++i) entries << QStringLiteral("%1:Entry %1").arg(i);
  // This builds "0:Entry 0;1:Entry 1;…;24:Entry 24". Its 25 entries exceed the 20 visible rows the
  // binding allows, while the three-entry mode list shows all 3.
  add("e25", "Choice", entries.join(QLatin1Char(';')).toLatin1().constData(), 0, 24, 0, 0, mptEnum, 15);
  // The row is declared mptInt, yet once it is bound to a button the test expects its type to read
  // mptManualAction.
  add("a01", "Reset", "", 0, 1, 0, 0, mptInt, 16);
  // The row applies only while mode is 2 (Heat); otherwise its controls and companion are greyed
  // out but stay visible.
  add("h01", "Heat offset", "", -10, 10, 1, 1, mptScaledFloat, 17,
      [](const TModbusItemList* p) { return p->IntVal(pMode) == 2; });
  // The maximum follows the count row: a count of 7 gives a limit maximum of 14.
  add("l01", "Limit", "", 0, 100, 5, 0, mptInt, 18, {},
      [](const TModbusItemList* p) { return static_cast<float>(p->IntVal(pInt) * 2); });
}

// A page of real widgets bound to the catalogue, wired as pages wire them: edits of values
// to UpdateValueFromUIValueEdit, drop-downs to UpdateValueFromUIValueEnum.
struct BoundPage : testing::Test {
  // Members are built in declaration order, so the window exists before the widgets that are
  // parented to w.Window below.
  TUnitController controller;
  TParameterHandler H;
  test::TFocusWindow w{420, 320};
  QSpinBox* spin = new QSpinBox(&w.Window);
  QSpinBox* spin2 = new QSpinBox(&w.Window);
  QSpinBox* limit = new QSpinBox(&w.Window);
  TLabeledNumericalInput* temp = new TLabeledNumericalInput(&w.Window);
  TLabeledNumericalInput* heat = new TLabeledNumericalInput(&w.Window);
  QCheckBox* check = new QCheckBox(QStringLiteral("Flag"), &w.Window);
  QLineEdit* time = new QLineEdit(&w.Window);
  QComboBox* mode = new QComboBox(&w.Window);
  QComboBox* big = new QComboBox(&w.Window);
  QPushButton* reset = new QPushButton(QStringLiteral("Reset"), &w.Window);
  QLabel* heatCaption = new QLabel(QStringLiteral("Heat offset"), &w.Window);
  // These are kept in the order Adapt is called, so index 0 is the count spin box, 8 the picture
  // drop-down and 9 the reset button.
  std::vector<TWidgetParameterControl*> controls;
  // These count how often each change handler ran, so the tests can tell user edits from silent
  // updates.
  int edits = 0, enumEdits = 0;

  template <class T>
  T* Adapt(T* c) {
    controls.push_back(c);
    return c;
  }
  void SetUp() override {
    SetCurrentDeviceVersion(2, 0);
    SetUIChangeEventsEnabled(true);
    // The rows come from AddRows through this callback, and it is set before Initialize runs.
    H.FOnAddParameters = AddRows;
    H.Initialize();
    int y = 0;
    // The widgets are stacked 28 pixels apart; heat is fifth in the list, so its caption at y 4·28
    // = 112 shares its row.
    for (QWidget* c : std::initializer_list<QWidget*>{spin, spin2, limit, temp, heat, check, time, mode, big, reset}) {
      c->move(10, y);
      y += 28;
    }
    heatCaption->move(200, 4 * 28);
    spin->setObjectName("SpnCount");
    temp->setObjectName("EdtTemperature");
    big->setObjectName("CbxChoice");
    // A picture drop-down brings its pictures before the handler fills the texts.
    for (int i = 0; i < 25; ++i) {
      QPixmap px(8, 8);
      px.fill(QColor::fromHsv(i * 10, 200, 200));
      big->addItem(QIcon(px), QString());
    }
    for (auto* t : {temp, heat}) t->SetUnitController(&controller);
    temp->SetUnitFamily(ufTemperature);
    heat->SetUnitFamily(ufTemperatureDifference);

    // Both handlers count the call first and then pass the control on to the parameter handler.
    auto edit = [this](IParameterControl* c) {
      ++edits;
      H.UpdateValueFromUIValueEdit(c);
    };
    auto enumEdit = [this](IParameterControl* c) {
      ++enumEdits;
      H.UpdateValueFromUIValueEnum(c);
    };
    auto* aSpin = Adapt(new TSpinEditControl(spin));
    auto* aSpin2 = Adapt(new TSpinEditControl(spin2));
    auto* aLimit = Adapt(new TSpinEditControl(limit));
    auto* aTemp = Adapt(new TNumericInputControl(temp));
    auto* aHeat = Adapt(new TNumericInputControl(heat));
    auto* aCheck = Adapt(new TCheckBoxControl(check));
    auto* aTime = Adapt(new TMaskedEditControl(time));
    auto* aMode = Adapt(new TComboBoxControl(mode));
    auto* aBig = Adapt(new TComboBoxControl(big, pckImagePicker));
    auto* aReset = Adapt(new TButtonControl(reset));
    // Value edits go to UpdateValueFromUIValueEdit and drop-downs to UpdateValueFromUIValueEnum.
    // The button gets an empty hook, so every adapter still has one, which a later test checks.
    for (TWidgetParameterControl* c : std::initializer_list<TWidgetParameterControl*>{aSpin, aSpin2, aLimit, aTemp, aHeat, aCheck, aTime})
      c->OnChange = edit;
    for (TComboBoxControl* c : {aMode, aBig}) c->OnChange = enumEdit;
    aReset->OnChange = [](IParameterControl*) {};
    // The count row has two spin boxes: both show the value, and editing either one updates the
    // other.
    H.SetUIControls(pInt, {aSpin, aSpin2}, {});
    H.SetUIControls(pTemp, {aTemp}, {});
    H.SetUIControls(pFlag, {aCheck}, {});
    H.SetUIControls(pTime, {aTime}, {});
    H.SetUIControls(pMode, {aMode}, {});
    H.SetUIControls(pBig, {aBig}, {});
    H.SetUIControls(pAction, {aReset}, {});
    // The caption is a companion of the heat row, so it is greyed with the row and gets the row's
    // tool tip.
    H.SetUIControls(pHeat, {aHeat}, {new TCompanionControl(heatCaption)});
    H.SetUIControls(pLimit, {aLimit}, {});
    // The first values reach the widgets here, and the binding test expects this to raise no edit
    // events.
    H.UpdateUIValuesFromValues();
    w.Show();
  }
  TModbusParameter* P(int i) { return H.Param(i); }
};

TEST_F(BoundPage, BindingShowsValuesRangesItemsAndHintsWithoutEditEvents) {
  EXPECT_EQ(edits + enumEdits, 0);
  // -5.4 is rounded to -5 and 20.6 to 21.
  EXPECT_EQ(spin->minimum(), -5);
  EXPECT_EQ(spin->maximum(), 21);
  EXPECT_EQ(spin->value(), 3);
  EXPECT_EQ(spin2->value(), 3);
  EXPECT_EQ(temp->text(), "-2.5");
  EXPECT_EQ(temp->EditLabel()->text(), "°C");
  EXPECT_NEAR(temp->Min(), -40, 1e-9);
  EXPECT_NEAR(temp->Max(), 60, 1e-9);
  EXPECT_TRUE(check->isChecked());
  EXPECT_EQ(time->text(), "01:30");
  ASSERT_EQ(mode->count(), 3);
  EXPECT_EQ(mode->itemText(2), "Heat");
  EXPECT_EQ(mode->currentText(), "Cool");
  EXPECT_EQ(mode->maxVisibleItems(), 3);
  EXPECT_EQ(big->count(), 25);
  EXPECT_EQ(big->maxVisibleItems(), 20);
  EXPECT_EQ(big->itemText(24), "Entry 24");
  EXPECT_FALSE(big->itemIcon(24).isNull());  // the pictures stay with their positions
  EXPECT_EQ(P(pAction)->FParamType, mptManualAction);
  EXPECT_EQ(spin->toolTip(), "i01. Count");
  EXPECT_EQ(heatCaption->toolTip(), "h01. Heat offset");
  // Heat offset applies only in mode Heat: greyed, not hidden.
  EXPECT_FALSE(heat->isEnabled());
  EXPECT_FALSE(heat->EditLabel()->isEnabled());
  EXPECT_FALSE(heatCaption->isEnabled());
  EXPECT_TRUE(heat->isVisible());
  EXPECT_TRUE(H.MainEnabled(P(pTemp)));
  EXPECT_FALSE(H.MainEnabled(P(pHeat)));
}

TEST_F(BoundPage, UserEditsReachTheRowAndItsOtherControls) {
  spin->setFocus(Qt::TabFocusReason);
  spin->selectAll();
  QTest::keyClicks(spin, "7");
  EXPECT_EQ(edits, 0);  // not while typing
  // Only Return commits the typed 7; after it the second spin box and the limit's maximum (7·2 =
  // 14) follow.
  QTest::keyClick(spin, Qt::Key_Return);
  EXPECT_EQ(P(pInt)->IntValue(), 7);
  EXPECT_EQ(spin2->value(), 7);
  EXPECT_EQ(limit->maximum(), 14);  // the limit's range follows the count
  QTest::keyClick(spin2, Qt::Key_Up);
  EXPECT_EQ(P(pInt)->IntValue(), 8);
  EXPECT_EQ(spin->value(), 8);

  // 80 is above the maximum of 60 and is pulled to 59.9. In Fahrenheit that is 59.9·9/5 + 32 =
  // 139.82, shown as "139.8".
  TypeAndLeave(temp, "80");
  EXPECT_NEAR(P(pTemp)->FValue, 59.9, 1e-4);
  SetTemperatureUnit(controller, false);
  EXPECT_EQ(temp->text(), "139.8");
  // 32 °F is stored as 0 °C, and Celsius is switched back on for the rest of the test.
  TypeAndLeave(temp, "32");
  EXPECT_NEAR(P(pTemp)->FValue, 0, 1e-4);
  SetTemperatureUnit(controller, true);

  QTest::mouseClick(check, Qt::LeftButton);
  EXPECT_FALSE(P(pFlag)->BoolVal());

  time->setFocus(Qt::TabFocusReason);
  time->selectAll();
  // The masked edit turns the keys "0245" into 02:45, which is 165 minutes.
  QTest::keyClicks(time, "0245");
  QTest::keyClick(time, Qt::Key_Return);
  EXPECT_EQ(P(pTime)->IntValue(), 165);

  mode->setFocus(Qt::TabFocusReason);
  // Down moves from Cool (1) to Heat (2), which raises one enum edit and enables the heat row with
  // its caption.
  QTest::keyClick(mode, Qt::Key_Down);
  EXPECT_EQ(mode->currentText(), "Heat");
  EXPECT_EQ(P(pMode)->ZeroBasedEnum(), 2);
  EXPECT_EQ(enumEdits, 1);
  EXPECT_TRUE(heat->isEnabled());
  EXPECT_TRUE(heatCaption->isEnabled());
}

// The values are written straight into the parameters, the way values from the device arrive;
// pushing them to the widgets must not count as an edit.
TEST_F(BoundPage, ValuesFromTheDeviceReachTheWidgetsSilently) {
  P(pInt)->SetIntValue(-4);
  P(pTemp)->FValue = 4.5f;
  P(pFlag)->SetBoolVal(false);
  P(pTime)->SetIntValue(600);
  P(pMode)->SetZeroBasedEnum(2);
  H.UpdateUIValuesFromValues();
  EXPECT_EQ(spin->value(), -4);
  EXPECT_EQ(temp->text(), "4.5");
  EXPECT_FALSE(check->isChecked());
  EXPECT_EQ(time->text(), "10:00");
  EXPECT_EQ(mode->currentText(), "Heat");
  EXPECT_TRUE(heat->isEnabled());
  EXPECT_EQ(edits + enumEdits, 0);
  // After the silent update every adapter still has its change hook attached.
  for (auto* c : controls) EXPECT_TRUE(c->ChangeHookAttached()) << c->Name().toStdString();
}

TEST_F(BoundPage, AdaptersNameTheirWidgetsAndTellAMissingHook) {
  // This adapter never gets an OnChange, so it reports that it has no hook.
  TSpinEditControl bare(new QSpinBox(&w.Window));
  EXPECT_FALSE(bare.HasChangeHook());
  EXPECT_EQ(controls[0]->Name(), "SpnCount");
  EXPECT_EQ(controls[0]->Kind(), pckSpinEdit);
  EXPECT_EQ(controls[8]->Kind(), pckImagePicker);
  EXPECT_TRUE(controls[0]->HasChangeHook());
  // A button of a bound row stays a button: clicking it is the manual action's hook.
  int clicks = 0;
  // The button's empty hook is replaced; a click passes the adapter, whose Tag is the row index
  // pAction.
  controls[9]->OnChange = [&](IParameterControl* c) {
    ++clicks;
    EXPECT_EQ(c->Tag(), pAction);
  };
  QTest::mouseClick(reset, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace kv
