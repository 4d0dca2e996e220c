// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QFont>
#include <QLineEdit>
#include <QPointer>

#include <functional>
#include <memory>

#include "units/numeric_value_handler.h"

class QKeyEvent;

namespace kv {

// Font styles that mark the focused field on its container's caption.
enum TFontStyle { fsBold = 0x1, fsItalic = 0x2, fsUnderline = 0x4 };
using TFontStyles = int;

// Shows a numeric field's message: through `onMessage` when the page gave one, otherwise
// in an error box over `parent`.
void ShowNumericInputMessage(QWidget* parent, const std::function<void(const QString&)>& onMessage,
                             const QString& text);
// What the numeric edit boxes do with a key press: true when the event was consumed
// (a key dropped, or a replaced separator inserted), false when the line edit should
// handle it as usual.
bool FilterNumericKeyPress(QLineEdit* edit, QKeyEvent* event, bool floating);
// `text` cut to what fits into `width` pixels of `font` before an appended "...".
QString ElideNumericText(const QString& text, const QFont& font, int width);

// An edit box for one number: holds it in SI, shows it in the unit its controller selects,
// filters keys and checks the range on leaving. The rules are the handler's; the box
// forwards keys, entering and leaving to it and shows its text.
class TNumericalInput : public QLineEdit {
  Q_OBJECT
 public:
  explicit TNumericalInput(QWidget* parent = nullptr);
  ~TNumericalInput() override;

  TNumericValueHandler& NumericValueHandler() const { return *FNumericValueHandler; }

  // The page's veto: gets the value (display unit) and the handler's verdict.
  std::function<void(TNumericalInput* sender, double value, bool& valid)> OnValidate;
  // Messages to the user (out of range, not a number); without it an error box shows.
  std::function<void(const QString&)> OnMessage;

  // Reading parses the text: text that differs from the handler's value is taken
  // without validation; unparsable text leaves the handler's value.
  double Value();
  void SetValue(double v) { FNumericValueHandler->SetValue(v); }
  double ValueInSI() const { return FNumericValueHandler->ValueInSI(); }
  void SetValueInSI(double v) { FNumericValueHandler->SetValueInSI(v); }
  double Min() const { return FNumericValueHandler->Min(); }
  double Max() const { return FNumericValueHandler->Max(); }
  void SetMin(double v) { FNumericValueHandler->SetMin(v); }
  void SetMax(double v) { FNumericValueHandler->SetMax(v); }
  double MinInSI() const { return FNumericValueHandler->MinInSI(); }
  double MaxInSI() const { return FNumericValueHandler->MaxInSI(); }
  void SetMinInSI(double v) { FNumericValueHandler->SetMinInSI(v); }
  void SetMaxInSI(double v) { FNumericValueHandler->SetMaxInSI(v); }
  double DefaultValueInSI() const { return FNumericValueHandler->DefaultValueInSI(); }
  void SetDefaultValueInSI(double v) { FNumericValueHandler->SetDefaultValueInSI(v); }
  TValidate Validate() const { return FNumericValueHandler->Validate(); }
  void SetValidate(TValidate v) { FNumericValueHandler->SetValidate(v); }
  TNumericType NumericType() const { return FNumericValueHandler->NumericType(); }
  void SetNumericType(TNumericType v) { FNumericValueHandler->SetNumericType(v); }
  TDataType DataType() const { return FNumericValueHandler->DataType(); }
  void SetDataType(TDataType v) { FNumericValueHandler->SetDataType(v); }
  int Decimals() const { return FNumericValueHandler->Decimals(); }
  void SetDecimals(int v) { FNumericValueHandler->SetDecimals(v); }
  int Digits() const { return FNumericValueHandler->Digits(); }
  void SetDigits(int v) { FNumericValueHandler->SetDigits(v); }
  int SignificantDigits() const { return FNumericValueHandler->SignificantDigits(); }
  void SetSignificantDigits(int v) { FNumericValueHandler->SetSignificantDigits(v); }
  double DefaultLimit() const { return FNumericValueHandler->DefaultLimit(); }
  void SetDefaultLimit(double v);
  QString DefaultTextHint() const;
  void SetDefaultTextHint(const QString& v);
  TUnitController* UnitController() const { return FNumericValueHandler->UnitController(); }
  void SetUnitController(TUnitController* c) { FNumericValueHandler->SetUnitController(c); }
  TUnitConvFamilyType UnitFamily() const { return FNumericValueHandler->UnitFamily(); }
  virtual void SetUnitFamily(TUnitConvFamilyType f) { FNumericValueHandler->SetUnitFamily(f); }

  bool AutoTextHint() const { return FAutoTextHint; }
  void SetAutoTextHint(bool v);
  // Over-long text is cut and ends in "..." while the field is not being edited.
  bool ChangeColorOnTooManyDigits() const { return FChangeColorOnTooManyDigits; }
  void SetChangeColorOnTooManyDigits(bool v);
  bool SelectAllOnEnter() const { return FSelectAllOnEnter; }
  void SetSelectAllOnEnter(bool v) { FSelectAllOnEnter = v; }
  // A container (group box) whose caption turns FocusedStyle while the field has focus.
  QWidget* FocusedControl() const { return FFocusedControl; }
  void SetFocusedControl(QWidget* w) { FFocusedControl = w; }
  TFontStyles FocusedStyle() const { return FFocusedStyle; }
  void SetFocusedStyle(TFontStyles s) { FFocusedStyle = s; }
  TFontStyles NormalStyle() const { return FNormalStyle; }
  void SetNormalStyle(TFontStyles s) { FNormalStyle = s; }

  // Length the user may type; programmatic text may be longer.
  void SetMaxTypedLength(int n);

  QSize sizeHint() const override;

 signals:
  // The page's exit event: the field was left with a new value.
  void exited();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // The handler's text changed: show it (the labelled box also updates its label).
  virtual void DisplayChanged();

 private:
  void UpdateDisplay();
  void ApplyFocusStyle(TFontStyles style, bool focused);
  void ReturnFocus();

  std::unique_ptr<TNumericValueHandler> FNumericValueHandler;
  bool FAutoTextHint = true;
  bool FChangeColorOnTooManyDigits = true;
  bool FSelectAllOnEnter = true;
  QPointer<QWidget> FFocusedControl;
  TFontStyles FFocusedStyle = fsBold;
  TFontStyles FNormalStyle = 0;
  int FMaxTypedLength = 12;
  bool FShowingDisabledHint = false;
  // Leaving and a refused leave taking the focus back.
  bool FInLeave = false;
  bool FTextChangedInLeave = false;
  bool FReturningFocus = false;
  bool FPendingReturn = false;
  QString FReturnText;
};

}  // namespace kv
