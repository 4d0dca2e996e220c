// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "units/unit_controller.h"

// The logic of a numeric field, without any widget: the value is held in the SI unit of
// its quantity and shown in the unit the controller selects, formatted with a notation,
// decimals or significant digits, kept inside a range. Edit boxes own one handler each
// and only forward to it; messages reach the user through OnMessage.
namespace kv {

enum TValidate { vaMessage, vaSilent, vaNone };
enum TNumericType { ntGeneral, ntExponent, ntFixed };
enum TDataType { dtByte, dtDouble, dtInteger, dtLongint, dtReal, dtShortint, dtSingle, dtWord };

bool IsFloatingType(TDataType t);

// The key rule of every numeric edit box: the text to insert for a typed key ("," and "."
// become the user's decimal separator; "e"/"E" only for floating types; while Ctrl is
// held everything passes, so copy and paste work), or nothing when the key is dropped.
std::optional<std::string> FilterNumericKey(const std::string& key, bool ctrlDown, bool floating);
// Text written with the user's decimal separator as a number; a "." is refused where it
// is not the separator.
std::optional<double> ParseDisplayNumber(const std::string& text);
double DataTypeLow(TDataType t);
double DataTypeHigh(TDataType t);

class TNumericValueHandler {
 public:
  TNumericValueHandler();
  virtual ~TNumericValueHandler();
  TNumericValueHandler(const TNumericValueHandler&) = delete;
  TNumericValueHandler& operator=(const TNumericValueHandler&) = delete;

  // Called whenever the display text changes (the edit box shows Text()).
  std::function<void()> OnTextChange;
  // Shows an error to the user (the edit box puts up a message box).
  std::function<void(const std::string&)> OnMessage;

  // Display value (in the selected unit); the setter validates and may pull the value
  // into the range.
  double Value() const;
  void SetValue(double value);
  // Display value stored without validation and without a text update.
  void RawSetValue(double value);
  double ValueInSI() const { return FValueInSI; }
  void SetValueInSI(double value);

  double Min() const { return GetMin(); }
  double Max() const { return GetMax(); }
  void SetMin(double value);
  void SetMax(double value);
  double MinInSI() const { return FMinInSI; }
  double MaxInSI() const { return FMaxInSI; }
  void SetMinInSI(double value);
  void SetMaxInSI(double value);
  void SetMinMax(double max, double min);
  void SetMinMaxInSI(double max, double min);

  // Whether a display value lies in the range; out of range it is reported (vaMessage),
  // pulled one step inside (vaMessage, vaSilent) and false is returned.
  virtual bool Valid(double& value);

  // Remember the value when the field is entered; ValueChanged compares with it.
  void StoreValue() { FOldValue = FValueInSI; }
  bool ValueChanged() const;

  std::string DisplayValueAndUnit(double value) const;
  std::string GetUnitStr() const;
  std::string GetTextHint() const;
  const std::string& Text() const { return FText; }

  int Digits() const { return FDigits; }
  void SetDigits(int v);
  int Decimals() const { return FDecimals; }
  void SetDecimals(int v);
  int SignificantDigits() const { return FSignificantDigits; }
  void SetSignificantDigits(int v);
  TNumericType NumericType() const { return FNumericType; }
  void SetNumericType(TNumericType v);
  TDataType DataType() const { return FDataType; }
  void SetDataType(TDataType v);
  TValidate Validate() const { return FValidate; }
  void SetValidate(TValidate v) { FValidate = v; }
  double DefaultValueInSI() const { return FDefaultValueInSI; }
  void SetDefaultValueInSI(double v);
  double DefaultLimit() const { return FDefaultLimit; }
  void SetDefaultLimit(double v) { FDefaultLimit = v; }
  const std::string& DefaultTextHint() const { return FDefaultTextHint; }
  void SetDefaultTextHint(const std::string& v) { FDefaultTextHint = v; }
  TUnitController* UnitController() const { return FUnitController; }
  void SetUnitController(TUnitController* controller);
  TUnitConvFamilyType UnitFamily() const { return FUnitConvFamily; }
  void SetUnitFamily(TUnitConvFamilyType family);

  // --- What an edit box forwards ---
  // Key filter: the text to insert for a typed key ("," and "." become the decimal
  // separator), or nothing when the key is discarded. Backspace is "\b".
  std::optional<std::string> FilterKey(const std::string& key, bool ctrlDown) const;
  // Entering the field: remembers the value and gives the text to show.
  const std::string& Enter();
  // Parses text written with the user's decimal separator.
  std::optional<double> ParseText(const std::string& text) const;
  // Reading the field's value: text that parses and differs is taken without validation.
  double ValueFromText(const std::string& text);

  enum class TLeaveResult {
    lrNoEvent,       // left without the exit event (empty text)
    lrExit,          // left; the exit event fires
    lrKeepFocus,     // the field keeps the focus with its text selected
  };
  // Leaving the field with the text typed: the whole exit rule. `onValidate` (the
  // page's veto) gets the value and the handler's verdict and may change the verdict.
  TLeaveResult Leave(const std::string& text, const std::function<void(double, bool&)>& onValidate = nullptr);

 protected:
  virtual double GetMax() const;
  virtual double GetMin() const;
  virtual void ClampToDataType();
  // Hooks for derived handlers that store values differently; identities here.
  virtual double AdjustSIIn(double value) const { return value; }
  virtual double AdjustSIOut(double value) const { return value; }

  void UpdateText();
  std::string FormatValue(double displayValue) const;
  double ToDisplay(double si) const;
  double ToSI(double display) const;

 private:
  TUnitConvFamily* ConvFamily() const;
  void Subscribe();
  void Unsubscribe();
  void ApplyFamilyPrecision();
  void BringValueIntoRange();
  void ShowMessage(const std::string& text) const;

  double FValueInSI = 0;
  double FOldValue = 0;
  double FMaxInSI = 1e200;
  double FMinInSI = -1e200;
  int FDecimals = 2;
  int FDigits = 12;
  TNumericType FNumericType = ntGeneral;
  TDataType FDataType = dtDouble;
  TValidate FValidate = vaSilent;
  int FSignificantDigits = 0;
  TUnitController* FUnitController = nullptr;
  TUnitConvFamilyType FUnitConvFamily = ufNumber;
  std::string FText;
  double FDefaultValueInSI = -1e308;
  double FDefaultLimit = -1;
  std::string FDefaultTextHint;

  TUnitConvFamily* FSubscribedFamily = nullptr;
  int FFamilyToken = 0;
  int FFreeToken = 0;
};

}  // namespace kv
