// SPDX-License-Identifier: GPL-3.0-or-later
// A small device frame and page over real widgets and a real RDC210 description, as a
// family's frame would build them.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

#include "devices/device_family_registry.h"
#include "devices/rdc210/rdc210_labels.h"
#include "screens/frame_device_base.h"
#include "screens/frame_parameters.h"
#include "widgets/numerical_input.h"
#include "widgets/parameter_control_adapters.h"

namespace kv::test {

// The flags Unwired and WrongKind are read only inside SetupControls, so they must be set before
// it runs, as BuildPage does. The pointer fields stay null until then.
class TTestPage : public TFrameParameters {
 public:
  // Controls named here get no change hook, as if the page forgot to wire them.
  QSet<QString> Unwired;
  // Binds a check box to an integer row, which the handler refuses.
  bool WrongKind = false;

  QCheckBox* ChkMainSwitch = nullptr;
  QComboBox* CmbEvapMode = nullptr;
  QSpinBox* SpinPeFilter = nullptr;
  TNumericalInput* InpPeMin = nullptr;
  QPushButton* BtnForcedClose = nullptr;
  TCheckBoxControl* MainSwitch = nullptr;
  TComboBoxControl* EvapMode = nullptr;
  TButtonControl* ForcedClose = nullptr;

  // All widgets go into one vertical layout on Content(). Controls are bound to the RDC210 rows
  // M01, R01, R24, R21 and R06, and the label rides along as M01's companion.
  void SetupControls() override {
    auto* lay = new QVBoxLayout(Content());
    ChkMainSwitch = Add<QCheckBox>(lay, "ChkMainSwitch");
    CmbEvapMode = Add<QComboBox>(lay, "CmbEvapMode");
    SpinPeFilter = Add<QSpinBox>(lay, "SpinPeFilter");
    InpPeMin = Add<TNumericalInput>(lay, "InpPeMin");
    BtnForcedClose = Add<QPushButton>(lay, "BtnForcedClose");
    BtnForcedClose->setText("Forced close");
    // The label is never passed through Wire; companions need no handler.
    auto* lbl = Add<QLabel>(lay, "LblMainSwitch");
    MainSwitch = Wire(new TCheckBoxControl(ChkMainSwitch));
    EvapMode = Wire(new TComboBoxControl(CmbEvapMode));
    ForcedClose = Wire(new TButtonControl(BtnForcedClose));
    AddParamControl(rdc210::M01, {MainSwitch}, {new TCompanionControl(lbl)});
    AddParamControl(rdc210::R01, {EvapMode}, {});
    // The spin and numeric-input controls are created inline and are reachable only through the
    // page's parameter bindings, not through fields.
    AddParamControl(rdc210::R24, {Wire(new TSpinEditControl(SpinPeFilter))}, {});
    AddParamControl(rdc210::R21, {Wire(new TNumericInputControl(InpPeMin))}, {});
    AddParamControl(rdc210::R06, {ForcedClose}, {});
    if (WrongKind) {
      auto* chk = Add<QCheckBox>(lay, "ChkWrong");
      // This is appended after the regular R24 binding, so with WrongKind the row R24 ends up
      // bound twice.
      AddParamControl(rdc210::R24, {Wire(new TCheckBoxControl(chk))}, {});
    }
    // The stretch pushes the controls to the top of the content area.
    lay->addStretch();
  }

 private:
  template <class W>
  W* Add(QVBoxLayout* lay, const char* name) {
    // The widget is parented to Content() before layout insertion, so Qt ownership ends with the
    // page.
    auto* w = new W(Content());
    w->setObjectName(name);
    lay->addWidget(w);
    return w;
  }
  template <class C>
  C* Wire(C* c) {
    // A control is wired unless its Name() is listed in Unwired. It is returned either way, so
    // construction and binding fit in one expression.
    if (!Unwired.contains(c->Name())) WireControl(c);
    return c;
  }
};

class TTestFrame : public TFrameDeviceBase {
 public:
  // Device is initialised before the constructor body runs, so Device.get() is already valid when
  // DeviceProperties is set. The frame owns the description; DeviceProperties only points into it.
  std::unique_ptr<TDeviceProperties> Device = CreateFamilyProperties(dtRDC210);
  QStringList Messages;

  TTestFrame() {
    DeviceName = "RDC 210";
    DeviceProperties = Device.get();
    // Dialogs are replaced by a recorder that keeps each text and answers Ok, so tests run without
    // a modal box.
    OnMessageDlg = [this](QObject*, const QString& msg, int, QMessageBox::StandardButtons, QMessageBox::Icon) {
      Messages << msg;
      return QMessageBox::Ok;
    };
  }
  // Builds one page as a family's SetupDevice would.
  TTestPage* BuildPage(const QSet<QString>& unwired = {}, bool wrongKind = false) {
    auto* page = new TTestPage;
    page->setParent(this);
    page->Unwired = unwired;
    page->WrongKind = wrongKind;
    AddFrame(page);
    page->SetupControls();
    return page;
  }

  void InitStatusVars() override {}
  void InitActionVars() override {}
  void UpdatePropertiesFromUI() override {}
  // Like the other overrides, this does no transfer; it only swaps the description pointer.
  void UpdateUIFromProperties(TDeviceProperties* p, bool, bool) override { DeviceProperties = p; }
  bool ValidInput() override { return true; }
  void ExportToExcel(const QString&, int, bool) override {}
  void PrepareForSave() override {}
  void DoneTransaction() override {}
  bool InitTransaction(bool, bool) override { return true; }
  bool ReadParameters() override { return true; }
  bool WriteParameters(bool) override { return true; }
};

}  // namespace kv::test
