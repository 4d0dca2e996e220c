// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbus/parameter_handler.h"
#include "model/translate_qt.h"

#include <algorithm>
#include <cmath>

#include "base/ini_file.h"
#include "base/translate.h"
#include "model/process_state.h"
#include "modbus/additional_params.h"

namespace kv {

namespace {


constexpr double kKelvinOffset = 273.15;

// True only for a numeric input in the temperature family; every other control takes values
// unchanged.
bool IsTemperatureInput(const IParameterControl* c) {
  return c->Kind() == pckNumericInput && c->UnitFamily() == ufTemperature;
}

// Image pickers behave as combo boxes, so enum rows accept either kind.
bool IsDropDown(const IParameterControl* c) { return c->Kind() == pckComboBox || c->Kind() == pckImagePicker; }


// Numeric inputs of temperatures work in kelvin.
double ToControl(const IParameterControl* c, double v) { return IsTemperatureInput(c) ? v + kKelvinOffset : v; }
// Inverse of ToControl: a temperature input reading 300.0 gives the row 26.85, while any other
// control passes its value through.
double FromControl(const IParameterControl* c, double v) { return IsTemperatureInput(c) ? v - kKelvinOffset : v; }

// Clears the process-wide UI-events flag while the handler fills controls itself.
class TUIEventsOff {
 public:
  // The previous state is remembered, so nested uses restore it instead of forcing it back on.
  TUIEventsOff() : FWas(UIChangeEventsEnabled()) { SetUIChangeEventsEnabled(false); }
  ~TUIEventsOff() { SetUIChangeEventsEnabled(FWas); }

 private:
  bool FWas;
};

// A hint already on the control is kept; otherwise it becomes "<label>. <name>", e.g. label "P12"
// and name "Speed" give "P12. Speed".
void SetDefaultHint(TModbusParameter* p, IParameterControl* c) {
  if (!c->Hint().isEmpty()) return;
  c->SetHint(p->WPXLabel() + QStringLiteral(". ") + p->Name());
  c->SetShowHint(true);
}

}  // namespace

// Walks backward so that erasing an element does not shift indices still to be visited.
void TOwnedParameterList::RemoveAdditionalParams() {
  for (size_t i = FItems.size(); i-- > 0;)
    if (FItems[i]->FAdditionalParam) FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
  // The remaining items are renumbered 0..n-1 so each index again matches its position.
  for (size_t i = 0; i < FItems.size(); ++i) FItems[i]->FWPXIndex = static_cast<int>(i);
}

// The base is built with null lists because the owned list does not exist yet; the body points
// both lists at it once it is made.
TParameterHandler::TParameterHandler(TModbusConnectionHandler* mbHandler)
    : TModbusItemHandler(nullptr, nullptr, mbHandler), FOwnList(std::make_unique<TOwnedParameterList>()) {
  SetItemList(FOwnList.get());
  SetParamList(FOwnList.get());
  // Lets the base class ask this handler whether a row's main control is enabled when it builds
  // the UI selection.
  MainEnabledFunc = [this](TModbusParameter* p) { return MainEnabled(p); };
}

TParameterHandler::~TParameterHandler() = default;

void TParameterHandler::Initialize() {
  // Clearing first makes a second call rebuild the catalogue rather than append duplicates.
  FOwnList->Clear();
  if (FOnAddParameters) FOnAddParameters(FOwnList.get());
}

void TParameterHandler::SetUIControls(int idx, const TParameterControls& mainControls,
                                      const TParameterControls& others) {
  TModbusParameter* p = Param(idx);
  // Fills below must not look like user edits; the flag stays off for the whole binding and is
  // restored on return or when a binding exception leaves.
  TUIEventsOff off;
  for (IParameterControl* c : mainControls) {
    if (!c) continue;
    // A button among the main controls turns the row into a manual action before the type switch
    // runs.
    if (c->Kind() == pckButton) p->FParamType = mptManualAction;
    p->FMainControls.push_back(c);
    // The tag is the row index, which ParamOfControl later uses to find the row from the control.
    c->SetTag(idx);
    switch (p->FParamType) {
      case mptInt:
        if (c->Kind() == pckSpinEdit) {
          TDetachedChangeHook quiet(c);
          // Integer ranges are rounded half to even, e.g. a minimum of 2.5 becomes 2 and 3.5
          // becomes 4.
          c->SetMinValue(RoundHalfEven(p->FMin));
          c->SetMaxValue(RoundHalfEven(p->FMax));
        } else if (c->Kind() != pckComboBox) {
          // Only a spin edit or combo box can show an integer row; the control was already pushed
          // to the row's list when this throws.
          throw EParameterBinding((TrQ("Error setting integer for ") + c->Name()).toStdString());
        }
        SetUIValue(p, c);
        break;
      case mptScaledFloat: {
        if (c->Kind() != pckNumericInput)
          throw EParameterBinding((TrQ("Error setting float for ") + c->Name()).toStdString());
        TDetachedChangeHook quiet(c);
        // Limits go through ToControl, so a temperature range of 0..100 appears as 273.15..373.15.
        c->SetMinValue(ToControl(c, p->FMin));
        c->SetMaxValue(ToControl(c, p->FMax));
        SetUIValue(p, c);
        break;
      }
      case mptEnum: {
        if (!IsDropDown(c))
          throw EParameterBinding((TrQ("Error filling enum parameters for ") + c->Name()).toStdString());
        {
          TDetachedChangeHook quiet(c);
          QStringList items;
          p->FEnumVals.AddToStrings(items);
          c->SetItems(items);
          // At most 20 drop-down rows show at once: 35 entries show 20, 5 entries show 5.
          c->SetDropDownCount(std::min(static_cast<int>(items.size()), 20));
        }
        // The value is set after the items exist; SetUIValue detaches the hook itself.
        SetUIValue(p, c);
        break;
      }
      default:
        SetUIValue(p, c);
        break;
    }
    // Reached only when the type check did not throw, so a rejected control gets no hint.
    SetDefaultHint(p, c);
  }
  for (IParameterControl* c : others) {
    if (!c) continue;
    // Other controls are not tagged, so ParamOfControl cannot map them back to the row; they
    // follow only hint and enabling.
    p->FUIControls.push_back(c);
    SetDefaultHint(p, c);
  }
}

// Drops control pointers only; the controls themselves are not deleted here.
void TParameterHandler::ClearControls() {
  for (int i = 0; i < FOwnList->Count(); ++i) {
    TModbusParameter* p = Param(i);
    p->FMainControls.clear();
    p->FUIControls.clear();
    p->FManualMaintainedControl = nullptr;
  }
}

void TParameterHandler::SetUIValue(TModbusParameter* p, IParameterControl* c) {
  // Buttons and companions carry no value, and a null control is ignored.
  if (!c || c->Kind() == pckButton || c->Kind() == pckCompanion) return;
  TDetachedChangeHook quiet(c);
  switch (p->FParamType) {
    case mptInt:
      // A combo box shows an integer row as an index, so value 3 selects the fourth entry.
      if (c->Kind() == pckComboBox) c->SetItemIndex(p->IntValue());
      else if (c->Kind() == pckSpinEdit || c->Kind() == pckNumericInput) c->SetValue(p->IntValue());
      break;
    case mptScaledFloat:
      // Temperature inputs receive the scaled value in kelvin.
      if (c->Kind() == pckNumericInput || c->Kind() == pckSpinEdit) c->SetValue(ToControl(c, p->FValue));
      break;
    case mptBoolTrue:
    case mptBoolYes:
    case mptBoolOn:
    case mptBoolOpen:
      // Every boolean flavour maps to a check box as value nonzero.
      if (c->Kind() == pckCheckBox) c->SetChecked(p->IntValue() != 0);
      break;
    case mptMinutes:
      if (c->Kind() == pckMaskedEdit) c->SetText(MinutesToText(p->IntValue()));
      break;
    case mptEnum:
      // Enum rows select by the value's zero-based position in the enumeration, not by the raw
      // value.
      if (IsDropDown(c)) c->SetItemIndex(p->ZeroBasedEnum());
      break;
    case mptString:
      if (c->Kind() == pckMaskedEdit) c->SetText(p->DisplayValueStr());
      break;
    case mptManualAction:
      break;
  }
}

TModbusParameter* TParameterHandler::ParamOfControl(const IParameterControl* control) const {
  if (!control) return nullptr;
  const int idx = control->Tag();
  // An unbound control (tag -1) or a tag beyond the list yields null, so callers ignore its
  // events.
  if (idx < 0 || idx >= FOwnList->Count()) return nullptr;
  return Param(idx);
}

void TParameterHandler::UpdateValueFromUIValue(IParameterControl* c) {
  TModbusParameter* p = ParamOfControl(c);
  if (!p) return;
  switch (c->Kind()) {
    case pckSpinEdit: {
      // Rounded half to even, then clamped; the upper bound is raised to the minimum if the range
      // is inverted, e.g. min 10, max 5 clamps every value to 10.
      double v = RoundHalfEven(c->Value());
      v = std::clamp(v, c->MinValue(), std::max(c->MinValue(), c->MaxValue()));
      p->SetIntValue(static_cast<int>(v));
      break;
    }
    case pckNumericInput:
      // Converted back from kelvin for temperature inputs and narrowed to float; no clamp is
      // applied here.
      p->FValue = static_cast<float>(FromControl(c, c->Value()));
      break;
    case pckCheckBox:
      p->SetBoolVal(c->Checked());
      break;
    case pckComboBox:
    case pckImagePicker: {
      const int i = c->ItemIndex();
      if (p->FParamType == mptInt) p->SetIntValue(i);
      else if (p->FParamType == mptEnum && i >= 0 && i < p->FEnumVals.Count()) p->SetZeroBasedEnum(i);
      break;
    }
    case pckMaskedEdit:
      // Other row types bound to a masked edit are not updated from its text.
      if (p->FParamType == mptMinutes) p->SetIntValue(MinutesFromText(c->Text()));
      break;
    case pckButton:
    case pckCompanion:
      // Returns early, so neither the manually maintained control nor sibling controls are
      // refreshed.
      return;
  }
  // A separately maintained control is refreshed and its callback run, unless it is the control
  // just edited.
  if (p->FManualMaintainedControl && p->FManualMaintainedControl != c) {
    SetUIValue(p, p->FManualMaintainedControl);
    if (p->FDoManMaintControlChange) p->FDoManMaintControlChange(p);
  }
  // Siblings showing the same row are refreshed; the edited control is skipped so its own entry is
  // not rewritten.
  for (IParameterControl* other : p->FMainControls)
    if (other != c) SetUIValue(p, other);
}

void TParameterHandler::UpdateValueFromUIValueEdit(IParameterControl* control) {
  UpdateValueFromUIValue(control);
  // Every row is refreshed because a min or max function receives the whole list and may depend on
  // any row.
  for (int i = 0; i < FOwnList->Count(); ++i) UpdateUIMinMax(Param(i));
}

void TParameterHandler::UpdateValueFromUIValueEnum(IParameterControl* control) {
  UpdateValueFromUIValue(control);
  // An enum change can make other rows apply or not, so enabling is recomputed for all rows.
  UpdateUIVisible();
}

void TParameterHandler::UpdateUIMinMax(TModbusParameter* p) {
  // Rows without a function keep their static range; only spin edits (rounded) and numeric inputs
  // (kelvin for temperatures) receive the computed limit.
  auto apply = [p](const TMinMaxValFunc& f, const TModbusItemList* list, bool isMin) {
    if (!f) return;
    const double v = f(list);
    for (IParameterControl* c : p->FMainControls) {
      double cv;
      if (c->Kind() == pckSpinEdit) cv = RoundHalfEven(v);
      else if (c->Kind() == pckNumericInput) cv = ToControl(c, v);
      else continue;
      TDetachedChangeHook quiet(c);
      if (isMin) c->SetMinValue(cv);
      else c->SetMaxValue(cv);
    }
  };
  apply(p->FMinValFunc, FOwnList.get(), true);
  apply(p->FMaxValFunc, FOwnList.get(), false);
}

void TParameterHandler::UpdateUIValuesFromValues() {
  for (int i = 0; i < FOwnList->Count(); ++i) {
    TModbusParameter* p = Param(i);
    for (IParameterControl* c : p->FMainControls) SetUIValue(p, c);
    // Also refreshes the manually maintained control, then recomputes enabling for all rows.
    if (p->FManualMaintainedControl) SetUIValue(p, p->FManualMaintainedControl);
  }
  UpdateUIVisible();
}

// Every edit already went through UpdateValueFromUIValue*, so the values are current;
// what is left is to bring every control back in line with them.
void TParameterHandler::UpdateValuesFromUIValues() {
  for (int i = 0; i < FOwnList->Count(); ++i) {
    TModbusParameter* p = Param(i);
    // Unlike UpdateUIValuesFromValues, manually maintained controls and enabling are left alone.
    for (IParameterControl* c : p->FMainControls) SetUIValue(p, c);
  }
}

void TParameterHandler::UpdateUIVisible(TModbusParameter* p) {
  // Rows that do not apply stay on screen, greyed.
  const bool v = p->Visible(FOwnList.get(), true);
  for (auto* list : {&p->FMainControls, &p->FUIControls})
    for (IParameterControl* c : *list) {
      // Controls are disabled rather than hidden, and only enabled ones are raised to the front.
      c->SetEnabled(v);
      if (v) c->BringToFront();
    }
}

void TParameterHandler::UpdateUIVisible() {
  for (int i = 0; i < FOwnList->Count(); ++i) UpdateUIVisible(Param(i));
}

bool TParameterHandler::MainEnabled(const TModbusParameter* p) const {
  // With a maintained control attached, that control must be enabled and visible; if only flagged,
  // the device version must reach the row's major.minor.
  if (p->FUIControlManuallyMaintained || p->FManualMaintainedControl) {
    if (p->FManualMaintainedControl)
      return p->FManualMaintainedControl->Enabled() && p->FManualMaintainedControl->IsVisible();
    return p->DeviceVersion().AtLeast(p->FMajorVersion, p->FMinorVersion);
  }
  // Otherwise the first main control decides; a row with no main control counts as disabled.
  return !p->FMainControls.empty() && p->FMainControls.front()->Enabled();
}

void TParameterHandler::ExecuteManualAction(IParameterControl* control) {
  TModbusParameter* p = ParamOfControl(control);
  if (!p || !FMBHandler) return;
  // The row is set true before writing, so the write carries the action's trigger value.
  p->SetBoolVal(true);
  if (FMBHandler->ModbusConnectionType() == mctTCPIP) {
    // The device may drop the connection while it carries the action out: that is no error.
    try {
      // Over TCP/IP the register is written directly through the connection, outside the handler's
      // own request handling.
      FMBHandler->WriteSingleRegister(p->FAddr, p->WriteValue());
    } catch (const std::exception&) {
    }
  } else {
    // Other links go through the handler's write, located by the control's tag as the row label.
    WriteValueToDevice(control->Tag());
  }
}

void TParameterHandler::ExecuteManualActions(const TLabelList& labels) {
  // Rows are written with their current values; unlike ExecuteManualAction they are not set true
  // first.
  for (int label : labels) WriteValueToDevice(label);
}

void AlignOnEquals(QStringList& lines) {
  static const QString eq = QStringLiteral(" = ");
  qsizetype col = 0;
  // The column is the largest " = " position; lines without it give -1 and never raise it.
  for (const QString& l : lines) col = std::max(col, l.indexOf(eq));
  for (QString& l : lines) {
    const qsizetype pos = l.indexOf(eq);
    // E.g. positions 5 and 9: the first line gets four dots before " = ", the second none.
    if (pos >= 0 && pos < col) l.insert(pos, QString(col - pos, QLatin1Char('.')));
  }
}

void TParameterHandler::AddStatusToList(const TLabelList& statusLabels, QStringList& list, bool onlyVisible,
                                        bool onlyDescription) {
  QStringList lines;
  for (int label : statusLabels) {
    // Labels outside the list are skipped silently.
    if (label < 0 || label >= FOwnList->Count()) continue;
    TModbusParameter* p = Param(label);
    if (!p->Visible(FOwnList.get())) continue;
    if (onlyVisible && !p->Visible(FOwnList.get())) continue;
    // The short form drops the name and keeps label, description and value with unit.
    if (onlyDescription)
      lines << p->WPXLabel() + QStringLiteral(". ") + p->Description() + QStringLiteral(" = ") +
                   p->DisplayValueStrUnit();
    else
      lines << p->WPXLabel() + QStringLiteral(". ") + p->Name() + QStringLiteral(". ") + p->Description() +
                   QStringLiteral(" = ") + p->DisplayValueStrUnit();
  }
  AlignOnEquals(lines);
  // The placeholder is added after alignment, so it is never padded.
  if (lines.isEmpty()) lines << TrQ("No signals configured");
  // The caller's list is replaced, not appended to.
  list = lines;
}

void TParameterHandler::ClearAdditionalParams() { FOwnList->RemoveAdditionalParams(); }

bool TParameterHandler::LoadAdditionalParams(const QString& fileName, QString* error) {
  // Earlier additional parameters are dropped even when the file then fails to load.
  ClearAdditionalParams();
  TIniFile ini(fileName.toStdString());
  if (!ini.LoadError().empty()) {
    if (error) *error = QString::fromStdString(ini.LoadError());
    return false;
  }
  const auto str = [&ini](const char* key, int i) {
    return QString::fromStdString(ini.ReadString("Parameters", std::string(key) + std::to_string(i)));
  };
  // Every entry needs at least a name key, so a count beyond the keys present is no
  // reason to look further.
  const int64_t keys = static_cast<int64_t>(ini.ReadSection("Parameters").size());
  // E.g. NumParams 50 with 12 keys in the section reads entries 0..11; a negative count reads
  // none.
  const int64_t num = std::min<int64_t>(ini.ReadInteger("General", "NumParams", 0), keys);
  for (int i = 0; i < num; ++i) {
    const QString name = str("Name_", i).trimmed();
    // A nameless entry is skipped, but later entries keep their own index in their labels.
    if (name.isEmpty()) continue;
    const QString type = str("Type_", i), minText = str("MinValue_", i), maxText = str("MaxValue_", i),
                  factoryText = str("FactoryValue_", i), unit = str("Unit_", i), enumText = str("Enumerations_", i);
    // Decimals outside 0..9 are clamped, e.g. 12 becomes 9.
    const int decimals = std::clamp(ini.ReadInteger("Parameters", "Decimals_" + std::to_string(i), 0), 0, 9);
    // A missing address defaults to 1000; values outside 0..65535 drop the entry before the cast
    // to uint16_t.
    const int address = ini.ReadInteger("Parameters", "ModbusAddress_" + std::to_string(i), 1000);
    if (address < 0 || address > 65535) continue;
    // The type is inferred from the value texts; the Type key only marks read-only plot entries.
    const TModbusParameterType t = GuessAdditionalParamType(minText, maxText, factoryText, enumText, unit, decimals);
    const bool plot = type.trimmed().compare(QLatin1String("Plot"), Qt::CaseInsensitive) == 0;
    // Labels come from the file index padded to two digits, e.g. entry 7 becomes "Custom_07".
    TModbusParameter* p = FOwnList->AddParameter({.WPXLabel = QStringLiteral("Custom_%1").arg(i, 2, 10, QLatin1Char('0')),
                                                  .Group1 = QStringLiteral("Custom params"),
                                                  .Name = name,
                                                  .Description = str("Description_", i),
                                                  .EnumStr = enumText,
                                                  .Uom = unit,
                                                  .Min = AdditionalParamNumber(minText),
                                                  .Max = AdditionalParamNumber(maxText),
                                                  .Factory = AdditionalParamNumber(factoryText),
                                                  .Decimals = decimals,
                                                  .ParamType = t,
                                                  .ReadLevel = 1,
                                                  .WriteLevel = 1,
                                                  .VisibleFuncStr = QStringLiteral("Always"),
                                                  .ReadOnly = plot,
                                                  .Backup = true,
                                                  .MajorVersion = 1,
                                                  .ModbusAddress = static_cast<uint16_t>(address)});
    // The flag lets RemoveAdditionalParams find these entries on the next load or clear.
    p->FAdditionalParam = true;
  }
  // True even when every entry was skipped.
  return true;
}

}  // namespace kv
