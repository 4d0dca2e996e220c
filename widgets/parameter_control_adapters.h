// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "modbus/parameter_control.h"

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace kv {

class TNumericalInput;

// The parameter handler's view of a real widget. An adapter is a child of its widget and
// goes with it. The page wires OnChange (what a design page wired as the control's change,
// click or exit handler); the adapter raises it when the user edits the widget and, like
// any widget, on programmatic changes of its value unless the handler detached the hook.
class TWidgetParameterControl : public QObject, public IParameterControl {
  Q_OBJECT
 public:
  std::function<void(IParameterControl*)> OnChange;

  QWidget* Widget() const { return FWidget; }

  TParameterControlKind Kind() const override { return FKind; }
  QString Name() const override;
  int Tag() const override { return FTag; }
  void SetTag(int tag) override { FTag = tag; }
  QString Hint() const override { return FHint; }
  void SetHint(const QString& hint) override;
  void SetShowHint(bool show) override;
  bool Enabled() const override;
  void SetEnabled(bool enabled) override;
  bool IsVisible() const override;
  void BringToFront() override;

  double Value() const override { return 0; }
  void SetValue(double) override {}
  double MinValue() const override { return 0; }
  double MaxValue() const override { return 0; }
  void SetMinValue(double) override {}
  void SetMaxValue(double) override {}
  TUnitConvFamilyType UnitFamily() const override { return ufNumber; }
  bool Checked() const override { return false; }
  void SetChecked(bool) override {}
  QString Text() const override { return {}; }
  void SetText(const QString&) override {}
  void SetItems(const QStringList&) override {}
  int ItemCount() const override { return 0; }
  int ItemIndex() const override { return -1; }
  void SetItemIndex(int) override {}
  int DropDownCount() const override { return 0; }
  void SetDropDownCount(int) override {}

  bool HasChangeHook() const override { return static_cast<bool>(OnChange); }
  bool ChangeHookAttached() const override { return FAttached; }
  void SetChangeHookAttached(bool attached) override { FAttached = attached; }

 protected:
  TWidgetParameterControl(QWidget* widget, TParameterControlKind kind);
  // The widget reported a change of its value.
  void Changed();

 private:
  void ApplyHint();

  QPointer<QWidget> FWidget;
  TParameterControlKind FKind;
  int FTag = -1;
  QString FHint;
  bool FShowHint = false;
  bool FAttached = true;
};

// An integer spin edit; its value counts once typing is finished or an arrow is used.
class TSpinEditControl : public TWidgetParameterControl {
  Q_OBJECT
 public:
  explicit TSpinEditControl(QSpinBox* spin);
  double Value() const override;
  void SetValue(double v) override;
  double MinValue() const override;
  double MaxValue() const override;
  void SetMinValue(double v) override;
  void SetMaxValue(double v) override;

 private:
  QSpinBox* FSpin;
};

// A numeric input; value and range in the SI unit of its family. Its hook is the exit
// event: leaving the field with a new value.
class TNumericInputControl : public TWidgetParameterControl {
  Q_OBJECT
 public:
  explicit TNumericInputControl(TNumericalInput* input);
  double Value() const override;
  void SetValue(double v) override;
  double MinValue() const override;
  double MaxValue() const override;
  void SetMinValue(double v) override;
  void SetMaxValue(double v) override;
  TUnitConvFamilyType UnitFamily() const override;

 private:
  TNumericalInput* FInput;
};

// A combo box, or (kind pckImagePicker) a drop-down with pictures derived from it.
// New items keep the pictures and data of the positions they replace.
class TComboBoxControl : public TWidgetParameterControl {
  Q_OBJECT
 public:
  explicit TComboBoxControl(QComboBox* combo, TParameterControlKind kind = pckComboBox);
  void SetItems(const QStringList& items) override;
  int ItemCount() const override;
  int ItemIndex() const override;
  void SetItemIndex(int index) override;
  int DropDownCount() const override;
  void SetDropDownCount(int count) override;

 private:
  QComboBox* FCombo;
};

// A check box (or any checkable button, a toggle switch included).
class TCheckBoxControl : public TWidgetParameterControl {
  Q_OBJECT
 public:
  explicit TCheckBoxControl(QAbstractButton* box);
  bool Checked() const override;
  void SetChecked(bool checked) override;

 private:
  QAbstractButton* FBox;
};

// A masked "hh:mm" edit; the hook fires when editing is finished.
class TMaskedEditControl : public TWidgetParameterControl {
  Q_OBJECT
 public:
  // Gives the edit the "hh:mm" mask when it has none.
  explicit TMaskedEditControl(QLineEdit* edit);
  QString Text() const override;
  void SetText(const QString& text) override;

 private:
  QLineEdit* FEdit;
};

// A button: a click is a manual action.
class TButtonControl : public TWidgetParameterControl {
  Q_OBJECT
 public:
  explicit TButtonControl(QAbstractButton* button);
};

// Labels, unit labels and frames: only hint and enabling follow the row.
class TCompanionControl : public TWidgetParameterControl {
  Q_OBJECT
 public:
  explicit TCompanionControl(QWidget* widget);
};

}  // namespace kv
