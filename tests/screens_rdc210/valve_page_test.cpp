// SPDX-License-Identifier: GPL-3.0-or-later
// The valve configuration page driven through its widgets, standalone on a real RDC210 or
// RDC260 description: what it offers, which rows a choice writes and how rows show back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QTest>

#include <memory>

#include "devices/device_family_registry.h"
#include "devices/rdc210/rdc210_labels.h"
#include "model/process_state.h"
#include "screens/rdc210/valve/frame_valve_configuration.h"
#include "widgets/image_picker_combo.h"
#include "widgets/parameter_control_adapters.h"
#include "widgets/visual_style.h"

using namespace kv;
namespace r = kv::rdc210;

namespace {

// The page as the device frame hosts it: its bound rows go to the device's handler, its
// messages and application events are recorded.
struct TValveHost {
  // Page is declared after Device, and the destructor resets Page explicitly, so the page always
  // goes before the description whose handler holds its controls.
  std::unique_ptr<TDeviceProperties> Device;
  std::unique_ptr<TFrameValveConfiguration> Page;
  QStringList Messages;
  // Counts the calls to OnApplicationSelected.
  int ApplicationSelected = 0;

  // The optional callback sets rows before the page is built, so the page starts from those
  // values.
  TValveHost(TDeviceType type, TDeviceVersion version, const std::function<void(TModbusParameterList&)>& values = {}) {
    SetUIChangeEventsEnabled(true);
    Device = CreateFamilyProperties(type, version);
    if (values) values(*Device->Params());
    Page = std::make_unique<TFrameValveConfiguration>();
    Page->OnAddParamControl = [this](int index, const TParameterControls& main, const TParameterControls& others) {
      Device->ParamHandler()->SetUIControls(index, main, others);
    };
    Page->OnMessageDlg = [this](QObject*, const QString& msg, int, QMessageBox::StandardButtons, QMessageBox::Icon) {
      Messages << msg;
      // Records each message and answers Ok, so tests can compare the exact texts.
      return QMessageBox::Ok;
    };
    Page->OnApplicationSelected = [this] { ++ApplicationSelected; };
    Page->SetDeviceProperties(Device.get());
    Page->SetupControls();
    Page->resize(1160, 760);
    Page->show();
  }
  ~TValveHost() { Page.reset(); }

  // A missing widget fails the test without stopping it and yields null.
  template <class W>
  W* Find(const char* name) const {
    W* w = Page->findChild<W*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QComboBox* Combo(const char* name) const { return Find<QComboBox>(name); }
  int V(int label) const { return Device->Params()->IntVal(label); }
  // Visibility is relative to the page, so the result does not depend on whether the page itself
  // is on screen.
  bool Shown(QWidget* w) const { return w->isVisibleTo(Page.get()); }
};

QStringList Items(const QComboBox* c) {
  QStringList out;
  for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  return out;
}

// Chooses an entry with the keyboard, as a user without a mouse would.
void Choose(QComboBox* c, int index) {
  ASSERT_GE(index, 0);
  ASSERT_LT(index, c->count());
  c->setFocus();
  // The guard caps the key presses at 40, so an entry that cannot be reached fails at the ASSERT
  // instead of looping.
  for (int guard = 0; c->currentIndex() != index && guard < 40; ++guard)
    QTest::keyClick(c, c->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
  ASSERT_EQ(c->currentIndex(), index);
}

void Choose(QComboBox* c, const QString& text) {
  const int i = c->findText(text);
  // findText matches the whole text exactly by default.
  ASSERT_GE(i, 0) << text.toStdString();
  Choose(c, i);
}

// Renders the page in both styles when a folder for pictures is given.
void Shoot(QWidget* w, const QString& name) {
  const QString dir = qEnvironmentVariable("KV_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  for (const QString& style : {QStringLiteral("Orrimet"), QStringLiteral("Onyx Blue")}) {
    ApplyVisualStyle(style);
    w->show();
    QTest::qWait(50);
    // Writes one file per style, for example valve_none_OnyxBlue.png.
    w->grab().save(QDir(dir).filePath(name + QLatin1Char('_') + QString(style).remove(' ') + ".png"));
  }
  w->hide();
  // Ends in the first style so that later tests start from it.
  ApplyVisualStyle(QStringLiteral("Orrimet"));
}

}  // namespace

// The mode list depends on family and software: rdc210 2.05 has 3 entries, rdc260 has 5 and rdc210
// 1.20 has 2, always with None first. The tooltip names R01 or R1A. After connecting, None (R01 =
// 0) is still selected and the count is unchanged.
TEST(ValvePage, ModesBySoftwareAndFamilyRebuiltWithNoneOnConnect) {
  struct Case {
    TDeviceType Type;
    TDeviceVersion Version;
    int Count;
    const char* Hint;
  } cases[] = {{dtRDC210, {2, 5}, 3, "R01. Evap. ctrl mode"},
               {dtRDC260, {2, 5}, 5, "R1A. Evap. ctrl mode"},
               {dtRDC210, {1, 20}, 2, "R01. Evap. ctrl mode"}};
  for (const Case& c : cases) {
    TValveHost h(c.Type, c.Version, [](TModbusParameterList& l) { l.SetIntVal(r::R01, 0); });
    QComboBox* mode = h.Combo("CmbEvapMode");
    SCOPED_TRACE(c.Version.Text().toStdString());
    EXPECT_EQ(mode->count(), c.Count);
    EXPECT_EQ(mode->toolTip(), c.Hint);
    EXPECT_EQ(mode->itemText(0), "None");
    h.Page->ConnectionChanged(true);
    EXPECT_EQ(mode->currentIndex(), 0);
    EXPECT_EQ(mode->count(), c.Count);
  }
}

// Choosing DX control writes 2 to R01 and raises OnApplicationSelected once. Choosing Solenoid and
// MOVA writes 7 to R2B and relabels the lines.
TEST(ValvePage, DxMovaWithSolenoidWritesR2BAndShowsBack) {
  {
    TValveHost h(dtRDC210, {2, 5}, [](TModbusParameterList& l) { l.SetIntVal(r::R01, 0); });
    Choose(h.Combo("CmbEvapMode"), "DX control");
    EXPECT_EQ(h.V(r::R01), 2);
    EXPECT_EQ(h.ApplicationSelected, 1);
    EXPECT_TRUE(h.Page->ModeChosen());
    auto* solenoid = h.Find<TImagePickerCombo>("PickerLiquidSolenoid");
    auto* valve = h.Find<TImagePickerCombo>("PickerExpansionValve");
    ASSERT_TRUE(h.Shown(valve));
    EXPECT_EQ(solenoid->Title(), "DX solenoid");
    Choose(solenoid, "Solenoid");
    Choose(valve, "MOVA");
    EXPECT_EQ(h.V(r::R2B), 7);
    EXPECT_EQ(h.Find<QLabel>("LblReturnLine")->text(), "Suction line");
    EXPECT_EQ(h.Find<QLabel>("LblLiquidLine")->text(), "Liquid line");
  }
  // The second host starts from rows alone, so showing Solenoid and MOVA can only come from
  // reading R01 and R2B.
  TValveHost again(dtRDC210, {2, 5}, [](TModbusParameterList& l) {
    l.SetIntVal(r::R01, 2);
    l.SetIntVal(r::R2B, 7);
  });
  EXPECT_EQ(again.Find<TImagePickerCombo>("PickerLiquidSolenoid")->currentText(), "Solenoid");
  EXPECT_EQ(again.Find<TImagePickerCombo>("PickerExpansionValve")->currentText(), "MOVA");
  // The MOVA entry's second line names the output it needs.
  EXPECT_EQ(again.Find<TImagePickerCombo>("PickerExpansionValve")->itemData(1, TImagePickerCombo::SecondLineRole),
            "(1 AO)");
}

// Ticking the box writes 1 to T26 and enables the pressure source. With room temperature (R04 =
// 0), only None and Individual On/Off remain and the refrigerant is hidden. Choosing Evaporation
// pressure writes 1 to R04, adds Common On/Off and shows the refrigerant.
TEST(ValvePage, EvaporationPressureControlNarrowsTheThermostatModes) {
  TValveHost h(dtRDC210, {2, 5}, [](TModbusParameterList& l) {
    l.SetIntVal(r::R01, 0);
    l.SetIntVal(r::T26, 0);
    l.SetIntVal(r::R04, 0);
  });
  QComboBox* thermostat = h.Combo("CmbThermostat");
  auto* epc = h.Find<QCheckBox>("ChkEvapPressure");
  EXPECT_TRUE(Items(thermostat).contains("PWM liquid control"));
  EXPECT_FALSE(h.Combo("CmbEvapPressureBy")->isEnabled());
  // Clicks near the left edge, halfway down the box.
  QTest::mouseClick(epc, Qt::LeftButton, {}, QPoint(8, epc->height() / 2));
  EXPECT_EQ(h.V(r::T26), 1);
  EXPECT_TRUE(h.Combo("CmbEvapPressureBy")->isEnabled());
  // Controlled by room temperature: not even the common thermostat.
  EXPECT_EQ(Items(thermostat), (QStringList{"None", "Individual On/Off"}));
  EXPECT_FALSE(h.Shown(h.Combo("CmbRefrigerant")));
  Choose(h.Combo("CmbEvapPressureBy"), "Evaporation pressure");
  EXPECT_EQ(h.V(r::R04), 1);
  EXPECT_EQ(Items(thermostat), (QStringList{"None", "Individual On/Off", "Common On/Off"}));
  EXPECT_TRUE(h.Shown(h.Combo("CmbRefrigerant")));
  // In DX mode the box hides the modulating thermostat the same way.
  Choose(h.Combo("CmbEvapMode"), "DX control");
  EXPECT_FALSE(Items(thermostat).contains("Modulating thermostat"));
  // A second click clears the box, and Modulating thermostat returns as the last entry.
  QTest::mouseClick(epc, Qt::LeftButton, {}, QPoint(8, epc->height() / 2));
  EXPECT_EQ(Items(thermostat).last(), "Modulating thermostat");
}

// A stored thermostat value selects the last entry: in DX control (R01 = 2) T1B = 4 is Modulating
// thermostat, and in mode 0 T1A = 5 is PWM liquid control.
TEST(ValvePage, StoredModulatingThermostatSelectsTheLastEntry) {
  struct Case {
    int Mode, Row, Stored;
    const char* Shown;
  } cases[] = {{2, r::T1B, 4, "Modulating thermostat"}, {0, r::T1A, 5, "PWM liquid control"}};
  for (const Case& c : cases) {
    TValveHost h(dtRDC210, {2, 5}, [&](TModbusParameterList& l) {
      l.SetIntVal(r::R01, c.Mode);
      l.SetIntVal(r::T26, 0);
      l.SetIntVal(c.Row, c.Stored);
    });
    QComboBox* thermostat = h.Combo("CmbThermostat");
    EXPECT_EQ(thermostat->currentIndex(), thermostat->count() - 1) << c.Stored;
    EXPECT_EQ(thermostat->currentText(), c.Shown);
    // Showing the stored value must not rewrite the row.
    EXPECT_EQ(h.V(c.Row), c.Stored);
  }
  // PWM liquid control brings its own solenoid and pulse valve; choosing another
  // thermostat writes the mode number and takes them away.
  TValveHost h(dtRDC210, {2, 5}, [](TModbusParameterList& l) {
    l.SetIntVal(r::R01, 0);
    l.SetIntVal(r::T26, 0);
    l.SetIntVal(r::T1A, 5);
  });
  EXPECT_EQ(h.Find<TImagePickerCombo>("PickerLiquidSolenoid")->Title(), "PWM liquid control solenoid");
  EXPECT_TRUE(h.Shown(h.Find<TImagePickerCombo>("PickerExpansionValve")));
  Choose(h.Combo("CmbThermostat"), "Common On/Off");
  // Common On/Off is stored as 2 in T1A.
  EXPECT_EQ(h.V(r::T1A), 2);
  EXPECT_EQ(h.Find<TImagePickerCombo>("PickerLiquidSolenoid")->Title(), "Liquid feed valve");
  EXPECT_FALSE(h.Shown(h.Find<TImagePickerCombo>("PickerExpansionValve")));
}

// The wet return picker depends on the software version: 1.50 offers 2 entries and writes D3C,
// 1.60 offers 5 and writes D03. In both, entry 1 is MOVA + PILVA, stored as 8.
TEST(ValvePage, WetReturnValvesWithPressureControlBySoftware) {
  struct Case {
    TDeviceVersion Version;
    int Count, Row;
  } cases[] = {{{1, 50}, 2, r::D3C}, {{1, 60}, 5, r::D03}};
  for (const Case& c : cases) {
    TValveHost h(dtRDC210, c.Version, [](TModbusParameterList& l) {
      l.SetIntVal(r::R01, 0);
      l.SetIntVal(r::T26, 1);
    });
    auto* wet = h.Find<TImagePickerCombo>("PickerWetReturn");
    EXPECT_EQ(wet->count(), c.Count) << c.Version.Text().toStdString();
    Choose(wet, 1);
    EXPECT_EQ(wet->currentText(), "MOVA + PILVA");
    EXPECT_EQ(h.V(c.Row), 8);
  }
}

// With D1A = 1, the four hot gas pickers and the defrost status are shown, the drip tray box
// writes 1 to D2B, and hot gas entry 6 writes 6 to D2A. No defrost writes 0 to D1A, hides them all
// and disables the tray box.
TEST(ValvePage, NoDefrostHidesTheHotGasValvesAndTheDefrostStatus) {
  TValveHost h(dtRDC210, {2, 5}, [](TModbusParameterList& l) {
    l.SetIntVal(r::R01, 0);
    l.SetIntVal(r::D1A, 1);
    l.SetIntVal(r::D2B, 0);
  });
  const char* hotGas[] = {"PickerHotGas", "PickerDefrostDrain", "PickerDrainSolenoid", "PickerQuickDrain"};
  for (const char* n : hotGas) EXPECT_TRUE(h.Shown(h.Find<QWidget>(n))) << n;
  EXPECT_TRUE(h.Shown(h.Find<QGroupBox>("GBDefrostStatus")));
  auto* tray = h.Find<QCheckBox>("ChkDripTray");
  EXPECT_TRUE(tray->isEnabled());
  QTest::mouseClick(tray, Qt::LeftButton, {}, QPoint(8, tray->height() / 2));
  EXPECT_EQ(h.V(r::D2B), 1);
  Choose(h.Find<TImagePickerCombo>("PickerHotGas"), 6);
  EXPECT_EQ(h.V(r::D2A), 6);
  Shoot(h.Page.get(), "valve_flooded_hotgas");

  Choose(h.Combo("CmbDefrost"), "No defrost");
  EXPECT_EQ(h.V(r::D1A), 0);
  for (const char* n : hotGas) EXPECT_FALSE(h.Shown(h.Find<QWidget>(n))) << n;
  EXPECT_FALSE(h.Shown(h.Find<QGroupBox>("GBDefrostStatus")));
  EXPECT_FALSE(tray->isEnabled());
  EXPECT_FALSE(h.Shown(h.Find<QLabel>("LblHotGasLine")));
  // Electrical or water defrost shows its own label and brings the defrost status back.
  Choose(h.Combo("CmbDefrost"), "Electrical or water defrost");
  EXPECT_TRUE(h.Shown(h.Find<QLabel>("LblElectricalDefrost")));
  EXPECT_TRUE(h.Shown(h.Find<QGroupBox>("GBDefrostStatus")));
}

// R01 = -1 means no mode is chosen. Each call to ValidInputs reports only the first thing missing,
// as a single message, until none is left.
TEST(ValvePage, ValidInputsNamesWhatIsMissing) {
  TValveHost h(dtRDC210, {2, 5}, [](TModbusParameterList& l) {
    l.SetIntVal(r::R01, -1);
    l.SetIntVal(r::R20, 0);
  });
  EXPECT_FALSE(h.Page->ModeChosen());
  EXPECT_FALSE(h.Shown(h.Find<QGroupBox>("GBThermostat")));
  EXPECT_FALSE(h.Shown(h.Find<QWidget>("PickerLiquidSolenoid")));
  Shoot(h.Page.get(), "valve_none");
  EXPECT_FALSE(h.Page->ValidInputs());
  EXPECT_EQ(h.Messages, QStringList{"Evaporator control mode is not defined"});
  Choose(h.Combo("CmbEvapMode"), "DX control");
  h.Messages.clear();
  EXPECT_FALSE(h.Page->ValidInputs());
  EXPECT_EQ(h.Messages, QStringList{"Refrigerant is not defined"});
  // The R744 entry carries more text after the number, so it is found by prefix. Choosing it
  // writes 25 to R20.
  Choose(h.Combo("CmbRefrigerant"), h.Combo("CmbRefrigerant")->findText("R744", Qt::MatchStartsWith));
  EXPECT_EQ(h.V(r::R20), 25);
  h.Messages.clear();
  EXPECT_TRUE(h.Page->ValidInputs());
  EXPECT_TRUE(h.Messages.isEmpty());
}

// The refrigerant selector follows R20: 3 shows R404A, and choosing User writes 29 and shows the
// user note.
TEST(ValvePage, RefrigerantFollowsTheRowAlsoWhenChangedElsewhere) {
  TValveHost h(dtRDC210, {2, 5}, [](TModbusParameterList& l) {
    l.SetIntVal(r::R01, 2);
    l.SetIntVal(r::R20, 3);
  });
  QComboBox* refrigerant = h.Combo("CmbRefrigerant");
  const QStringList items = Items(refrigerant);
  EXPECT_EQ(items.first(), "Not used");
  EXPECT_EQ(items.last(), "User");
  EXPECT_TRUE(refrigerant->currentText().startsWith("R404A"));
  auto* note = h.Find<QLabel>("LblUserRefrigerant");
  EXPECT_FALSE(h.Shown(note));
  Choose(refrigerant, "User");
  EXPECT_EQ(h.V(r::R20), 29);
  EXPECT_TRUE(h.Shown(note));

  // Another page's selector of the same row (Quick setup): its change reaches this page.
  QComboBox other;
  // A selector on another page is imitated by binding a local combo to R20 through the same
  // handler.
  auto* otherControl = new TComboBoxControl(&other);
  h.Device->ParamHandler()->SetUIControls(r::R20, {otherControl}, {});
  other.setCurrentIndex(25);
  // Pushes the other selector's choice into R20 the way a page event does, after which this page's
  // selector must show R744.
  h.Device->ParamHandler()->UpdateValueFromUIValueEnum(otherControl);
  EXPECT_EQ(h.V(r::R20), 25);
  EXPECT_TRUE(refrigerant->currentText().startsWith("R744"));
  EXPECT_FALSE(h.Shown(note));
  // And this page's choice shows in the other selector.
  Choose(refrigerant, refrigerant->findText("R134a", Qt::MatchStartsWith));
  // The R134a choice made on this page must appear as index 2 in the other selector.
  EXPECT_EQ(other.currentIndex(), 2);
  // Unbinds every control, so the handler holds nothing of the local combo once it is destroyed.
  h.Device->ParamHandler()->ClearControls();
}

// Runs on RDC260 for all twelve combinations of mode 1 to 4 and defrost 0 to 2.
TEST(ValvePage, PicturesOfEveryModeFamily) {
  // Every entry of every picker has its picture, in every mode and defrost method.
  for (int mode = 1; mode <= 4; ++mode)
    for (int defrost = 0; defrost <= 2; ++defrost) {
      TValveHost h(dtRDC260, {2, 5}, [&](TModbusParameterList& l) {
        // Mode 1 is written to R1A as 0; the other modes are written as their own number.
        l.SetIntVal(r::R1A, mode == 1 ? 0 : mode);
        l.SetIntVal(r::D1A, defrost);
        l.SetIntVal(r::D2B, 1);
      });
      EXPECT_FALSE(h.Find<QLabel>("ImgPiping")->pixmap().isNull()) << mode << defrost;
      for (auto* picker : h.Page->findChildren<TImagePickerCombo*>()) {
        // Only pickers that are shown in this combination are checked for icons.
        if (!h.Shown(picker)) continue;
        for (int i = 0; i < picker->count(); ++i)
          EXPECT_FALSE(picker->itemIcon(i).isNull()) << picker->objectName().toStdString() << " " << i;
      }
      if (defrost == 1 && mode == 2) {
        Shoot(h.Page.get(), "valve_dx_hotgas_driptray");
        // The drop-down of the hot gas valves, as a user opens it.
        if (const QString dir = qEnvironmentVariable("KV_SCREENSHOT_DIR"); !dir.isEmpty()) {
          h.Page->show();
          auto* picker = h.Page->Picker(vpHotGas);
          // Opens the drop-down as a click would; after the wait, its frame is found by object
          // name and grabbed.
          picker->showPopup();
          QTest::qWait(50);
          if (auto* popup = h.Page->findChild<QFrame*>("PickerHotGasDropDown"))
            popup->grab().save(QDir(dir).filePath("valve_dropdown_hotgas.png"));
          picker->hidePopup();
        }
      }
      // Two more combinations are saved as pictures: CCR with electrical defrost, and WDX with no
      // defrost.
      if (defrost == 2 && mode == 3) Shoot(h.Page.get(), "valve_ccr_electrical");
      if (defrost == 0 && mode == 4) Shoot(h.Page.get(), "valve_wdx_nodefrost");
    }
}
