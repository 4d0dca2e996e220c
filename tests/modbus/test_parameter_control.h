// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <algorithm>
#include <functional>

#include "modbus/parameter_control.h"

namespace kv::test {

// A control without a widget. Like a real widget it raises its change event on every
// change of its value, programmatic or not, unless the hook is detached; RaisedEvents
// counts those events. User* operations stand for the user editing the control.
class TTestControl : public IParameterControl {
 public:
  // The family tells the handler which unit the control shows; the handler tests give
  // ufTemperature controls values in kelvin.
  TTestControl(TParameterControlKind kind, QString name, TUnitConvFamilyType family = ufNumber)
      : FKind(kind), FName(std::move(name)), FFamily(family) {}

  std::function<void(TTestControl*)> OnChange;  // what the page wired
  // Counts only events raised while the hook is attached, whether or not OnChange is set.
  int RaisedEvents = 0;
  bool FVisible = true;
  int FrontCount = 0;

  // User edits go through the same setters, so they raise the change event just as programmatic
  // changes do.
  void UserSetValue(double v) { SetValue(v); }
  void UserSetChecked(bool c) { SetChecked(c); }
  void UserSetText(const QString& t) { SetText(t); }
  void UserSetItemIndex(int i) { SetItemIndex(i); }

  TParameterControlKind Kind() const override { return FKind; }
  QString Name() const override { return FName; }
  int Tag() const override { return FTag; }
  void SetTag(int tag) override { FTag = tag; }
  QString Hint() const override { return FHint; }
  void SetHint(const QString& hint) override { FHint = hint; }
  void SetShowHint(bool show) override { FShowHint = show; }
  bool ShowHint() const { return FShowHint; }
  bool Enabled() const override { return FEnabled; }
  void SetEnabled(bool enabled) override { FEnabled = enabled; }
  bool IsVisible() const override { return FVisible; }
  void BringToFront() override { ++FrontCount; }

  double Value() const override { return FValue; }
  void SetValue(double v) override {
    // Only spin edits and numeric inputs clamp; if the maximum is below the minimum, the value is
    // pinned to the minimum. With a range of 0 to 14, setting 20 gives 14.
    if (FKind == pckSpinEdit || FKind == pckNumericInput) v = std::clamp(v, FMin, std::max(FMin, FMax));
    // Setting an equal value raises nothing.
    if (v != FValue) {
      FValue = v;
      Changed();
    }
  }
  double MinValue() const override { return FMin; }
  double MaxValue() const override { return FMax; }
  void SetMinValue(double v) override { FMin = v; }
  void SetMaxValue(double v) override { FMax = v; }
  TUnitConvFamilyType UnitFamily() const override { return FFamily; }

  bool Checked() const override { return FChecked; }
  void SetChecked(bool c) override {
    if (c != FChecked) {
      FChecked = c;
      Changed();
    }
  }
  QString Text() const override { return FText; }
  void SetText(const QString& t) override {
    if (t != FText) {
      FText = t;
      Changed();
    }
  }
  void SetItems(const QStringList& items) override {
    // New items reset the selection to -1 and always raise an event, even when the list is
    // unchanged.
    FItems = items;
    FIndex = -1;
    Changed();
  }
  QStringList Items() const { return FItems; }
  int ItemCount() const override { return static_cast<int>(FItems.size()); }
  int ItemIndex() const override { return FIndex; }
  void SetItemIndex(int i) override {
    // An out-of-range index becomes -1, no selection.
    if (i < -1 || i >= ItemCount()) i = -1;
    if (i != FIndex) {
      FIndex = i;
      Changed();
    }
  }
  int DropDownCount() const override { return FDropDown; }
  void SetDropDownCount(int n) override { FDropDown = n; }

  // HasChangeHook tells whether the page wired OnChange; ChangeHookAttached tells whether events
  // fire at all.
  bool HasChangeHook() const override { return static_cast<bool>(OnChange); }
  bool ChangeHookAttached() const override { return FAttached; }
  void SetChangeHookAttached(bool attached) override { FAttached = attached; }

 private:
  void Changed() {
    // While the hook is detached the change is neither counted nor passed on.
    if (!FAttached) return;
    ++RaisedEvents;
    if (OnChange) OnChange(this);
  }

  TParameterControlKind FKind;
  QString FName;
  TUnitConvFamilyType FFamily;
  int FTag = -1;
  QString FHint;
  bool FShowHint = false;
  bool FEnabled = true;
  // The wide default range lets an unbound control take almost any value.
  double FValue = 0, FMin = -1e9, FMax = 1e9;
  bool FChecked = false;
  QString FText;
  QStringList FItems;
  int FIndex = -1;
  // 8 until the handler sets a count.
  int FDropDown = 8;
  bool FAttached = true;
};

}  // namespace kv::test
