// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>

#include "units/unit_families.h"

namespace kv {

// What a bound control is; the parameter handler picks how to show and take a value by it.
enum TParameterControlKind {
  pckSpinEdit,      // integer with a range
  pckNumericInput,  // labelled numeric input with a unit family; holds its value in the family's SI unit
  pckCheckBox,
  pckMaskedEdit,    // "hh:mm"
  pckComboBox,
  pckImagePicker,   // a drop-down with pictures; behaves as a combo box
  pckButton,
  pckCompanion      // labels, unit labels, frames: only hint and enabling follow the row
};

// The little the parameter handler needs of an editing control. The UI layer implements
// it for its widgets; tests implement it without widgets. Every setter is programmatic:
// whether it raises the control's change event is up to the control, which is why the
// handler detaches the change hook around its own updates.
class IParameterControl {
 public:
  virtual ~IParameterControl() = default;

  virtual TParameterControlKind Kind() const = 0;
  virtual QString Name() const = 0;
  // The label of the row the control edits; -1 while unbound.
  virtual int Tag() const = 0;
  virtual void SetTag(int tag) = 0;

  virtual QString Hint() const = 0;
  virtual void SetHint(const QString& hint) = 0;
  virtual void SetShowHint(bool show) = 0;
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool IsVisible() const = 0;
  virtual void BringToFront() = 0;

  // Spin edit and numeric input: the value and its range (numeric input in SI).
  virtual double Value() const = 0;
  virtual void SetValue(double v) = 0;
  virtual double MinValue() const = 0;
  virtual double MaxValue() const = 0;
  virtual void SetMinValue(double v) = 0;
  virtual void SetMaxValue(double v) = 0;
  // Numeric input: the quantity it shows (temperatures are handed over in kelvin).
  virtual TUnitConvFamilyType UnitFamily() const = 0;

  // Check box.
  virtual bool Checked() const = 0;
  virtual void SetChecked(bool checked) = 0;

  // Masked edit.
  virtual QString Text() const = 0;
  virtual void SetText(const QString& text) = 0;

  // Combo box and image picker.
  virtual void SetItems(const QStringList& items) = 0;
  virtual int ItemCount() const = 0;
  virtual int ItemIndex() const = 0;
  virtual void SetItemIndex(int index) = 0;
  virtual int DropDownCount() const = 0;
  virtual void SetDropDownCount(int count) = 0;

  // The change (or click) hook. Detaching it makes programmatic updates silent;
  // HasChangeHook says whether the page wired one at all.
  virtual bool HasChangeHook() const = 0;
  virtual bool ChangeHookAttached() const = 0;
  virtual void SetChangeHookAttached(bool attached) = 0;
};

// Detaches a control's change hook for the lifetime of the object, restoring its state.
class TDetachedChangeHook {
 public:
  explicit TDetachedChangeHook(IParameterControl* c) : FControl(c), FWas(c->ChangeHookAttached()) {
    FControl->SetChangeHookAttached(false);
  }
  ~TDetachedChangeHook() { FControl->SetChangeHookAttached(FWas); }
  TDetachedChangeHook(const TDetachedChangeHook&) = delete;
  TDetachedChangeHook& operator=(const TDetachedChangeHook&) = delete;

 private:
  IParameterControl* FControl;
  bool FWas;
};

}  // namespace kv
