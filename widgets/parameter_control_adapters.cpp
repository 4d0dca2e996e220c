// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/parameter_control_adapters.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include <climits>
#include <cmath>

#include "widgets/labeled_numerical_input.h"

namespace kv {

namespace {
int ToInt(double v) {
  // NaN fails the comparison and, like anything at or below INT_MIN, yields INT_MIN. For example,
  // 3e9 gives INT_MAX, 2.5 gives 3 and -2.5 gives -3, since lround rounds halves away from zero.
  if (!(v > INT_MIN)) return INT_MIN;  // NaN too
  if (v >= INT_MAX) return INT_MAX;
  return static_cast<int>(std::lround(v));
}
}  // namespace

// --- common part ---

TWidgetParameterControl::TWidgetParameterControl(QWidget* widget, TParameterControlKind kind)
    : QObject(widget), FWidget(widget), FKind(kind) {}

// The name is empty once the widget is destroyed, because FWidget is a QPointer.
QString TWidgetParameterControl::Name() const { return FWidget ? FWidget->objectName() : QString(); }

void TWidgetParameterControl::SetHint(const QString& hint) {
  FHint = hint;
  ApplyHint();
}

void TWidgetParameterControl::SetShowHint(bool show) {
  FShowHint = show;
  ApplyHint();
}

void TWidgetParameterControl::ApplyHint() {
  // The hint text is kept while it is hidden; only the tooltip is cleared, so switching FShowHint
  // back on restores it.
  if (FWidget) FWidget->setToolTip(FShowHint ? FHint : QString());
}

// False once the widget is gone, and also while any ancestor is disabled, since isEnabled reflects
// both.
bool TWidgetParameterControl::Enabled() const { return FWidget && FWidget->isEnabled(); }

void TWidgetParameterControl::SetEnabled(bool enabled) {
  if (FWidget) FWidget->setEnabled(enabled);
}

// The widget's own visibility, as the page set it, not whether its window is on screen.
bool TWidgetParameterControl::IsVisible() const { return FWidget && !FWidget->isHidden(); }

void TWidgetParameterControl::BringToFront() {
  if (FWidget) FWidget->raise();
}

void TWidgetParameterControl::Changed() {
  // A detached hook silences the user's edits and programmatic changes alike.
  if (FAttached && OnChange) OnChange(this);
}

// --- spin edit ---

TSpinEditControl::TSpinEditControl(QSpinBox* spin) : TWidgetParameterControl(spin, pckSpinEdit), FSpin(spin) {
  // A value counts when typing is done (Return, leaving) or an arrow is used, not per key.
  spin->setKeyboardTracking(false);
  // valueChanged also fires on setValue, so SetValue raises OnChange while the hook is attached.
  connect(spin, &QSpinBox::valueChanged, this, [this] { Changed(); });
}

double TSpinEditControl::Value() const { return FSpin->value(); }
// The spin box clamps the rounded value into its own range.
void TSpinEditControl::SetValue(double v) { FSpin->setValue(ToInt(v)); }
double TSpinEditControl::MinValue() const { return FSpin->minimum(); }
double TSpinEditControl::MaxValue() const { return FSpin->maximum(); }
void TSpinEditControl::SetMinValue(double v) { FSpin->setMinimum(ToInt(v)); }
// Bounds are rounded through ToInt, so 9.6 becomes a maximum of 10.
void TSpinEditControl::SetMaxValue(double v) { FSpin->setMaximum(ToInt(v)); }

// --- numeric input ---

TNumericInputControl::TNumericInputControl(TNumericalInput* input)
    : TWidgetParameterControl(input, pckNumericInput), FInput(input) {
  // The hook follows the exit signal, not each key, so a change counts only once the field is left
  // and accepted.
  connect(input, &TNumericalInput::exited, this, [this] { Changed(); });
}

// Value and range are passed in SI, so the numbers stay the same whatever display unit the
// controller picks.
double TNumericInputControl::Value() const { return FInput->ValueInSI(); }
void TNumericInputControl::SetValue(double v) { FInput->SetValueInSI(v); }
double TNumericInputControl::MinValue() const { return FInput->MinInSI(); }
double TNumericInputControl::MaxValue() const { return FInput->MaxInSI(); }
void TNumericInputControl::SetMinValue(double v) { FInput->SetMinInSI(v); }
void TNumericInputControl::SetMaxValue(double v) { FInput->SetMaxInSI(v); }
TUnitConvFamilyType TNumericInputControl::UnitFamily() const { return FInput->UnitFamily(); }

// --- combo box and image picker ---

TComboBoxControl::TComboBoxControl(QComboBox* combo, TParameterControlKind kind)
    : TWidgetParameterControl(combo, kind), FCombo(combo) {
  // currentIndexChanged also fires when SetItems or SetItemIndex moves the index, including to -1.
  connect(combo, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
}

void TComboBoxControl::SetItems(const QStringList& items) {
  // Replacing texts in place keeps what a picture drop-down stores per position.
  const int n = static_cast<int>(items.size());
  while (FCombo->count() > n) FCombo->removeItem(FCombo->count() - 1);
  // For example, five old items and three new ones leave positions 0 to 2 renamed with two
  // removed; seven new ones rename all five and append two.
  for (int i = 0; i < n; ++i) {
    if (i < FCombo->count()) FCombo->setItemText(i, items[i]);
    else FCombo->addItem(items[i]);
  }
  // Every replacement of the items leaves nothing selected.
  FCombo->setCurrentIndex(-1);
}

int TComboBoxControl::ItemCount() const { return FCombo->count(); }
int TComboBoxControl::ItemIndex() const { return FCombo->currentIndex(); }

void TComboBoxControl::SetItemIndex(int index) {
  // An index outside the items clears the selection instead of keeping the old one.
  FCombo->setCurrentIndex(index >= 0 && index < FCombo->count() ? index : -1);
}

int TComboBoxControl::DropDownCount() const { return FCombo->maxVisibleItems(); }
void TComboBoxControl::SetDropDownCount(int count) { FCombo->setMaxVisibleItems(count); }

// --- check box ---

TCheckBoxControl::TCheckBoxControl(QAbstractButton* box) : TWidgetParameterControl(box, pckCheckBox), FBox(box) {
  // A plain button is made checkable so it can hold the state. toggled also fires on setChecked,
  // so SetChecked raises the hook.
  box->setCheckable(true);
  connect(box, &QAbstractButton::toggled, this, [this] { Changed(); });
}

bool TCheckBoxControl::Checked() const { return FBox->isChecked(); }
void TCheckBoxControl::SetChecked(bool checked) { FBox->setChecked(checked); }

// --- masked edit ---

TMaskedEditControl::TMaskedEditControl(QLineEdit* edit) : TWidgetParameterControl(edit, pckMaskedEdit), FEdit(edit) {
  // A mask set by the page is kept. "99:99" asks for digits around a fixed colon.
  if (edit->inputMask().isEmpty()) edit->setInputMask(QStringLiteral("99:99"));
  connect(edit, &QLineEdit::editingFinished, this, [this] { Changed(); });
}

QString TMaskedEditControl::Text() const { return FEdit->text(); }

void TMaskedEditControl::SetText(const QString& text) {
  // Setting the same text raises no change. setText does not emit editingFinished, hence the
  // explicit Changed.
  if (text == FEdit->text()) return;
  FEdit->setText(text);
  Changed();  // as a masked edit's change event would
}

// --- button and companions ---

TButtonControl::TButtonControl(QAbstractButton* button) : TWidgetParameterControl(button, pckButton) {
  // The hook follows clicked, so every click raises OnChange while attached.
  connect(button, &QAbstractButton::clicked, this, [this] { Changed(); });
}

// No value signal is connected, so a companion never raises OnChange itself.
TCompanionControl::TCompanionControl(QWidget* widget) : TWidgetParameterControl(widget, pckCompanion) {}

}  // namespace kv
