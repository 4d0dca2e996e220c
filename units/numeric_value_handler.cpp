// SPDX-License-Identifier: GPL-3.0-or-later
#include "units/numeric_value_handler.h"

#include <algorithm>
#include <cmath>

#include "base/number_text.h"
#include "base/translate.h"
#include "units/float_format.h"
#include "units/text_fill.h"

namespace kv {

namespace {
// Equal within a relative tolerance of 1e-12.
bool SameValue(double a, double b) {
  if (a == b) return true;
  // The tolerance is relative, so 100 and 100 + 1e-11 match. Bounds that were shown as rounded
  // text and typed back still count as the bounds.
  return std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
}

// Digits before the decimal point of |x|; for 0 the significant digits (at least 1).
int IntegerDigits(double x, int significantDigits) {
  // Zero has no exponent, so a zero width or maximum counts as having as many digits as the
  // significant digits, at least one.
  if (x == 0) return std::max(1, significantDigits);
  return DecimalExponent(x) + 1;
}
}  // namespace

bool IsFloatingType(TDataType t) { return t == dtDouble || t == dtReal || t == dtSingle; }

double DataTypeLow(TDataType t) {
  switch (t) {
    case dtByte: return 0;
    // These bounds equal the handler's default range, so a fresh dtDouble field is not clamped.
    case dtDouble: return -1e200;
    case dtInteger: return -32768;
    case dtLongint: return -2147483647;
    case dtReal: return -1.7e38;
    case dtShortint: return -128;
    case dtSingle: return -3.4e38;
    case dtWord: return 0;
  }
  return 0;
}

double DataTypeHigh(TDataType t) {
  switch (t) {
    case dtByte: return 255;
    case dtDouble: return 1e200;
    case dtInteger: return 32767;
    case dtLongint: return 2147483647;
    case dtReal: return 1.7e38;
    case dtShortint: return 127;
    case dtSingle: return 3.4e38;
    case dtWord: return 65535;
  }
  return 0;
}

std::optional<std::string> FilterNumericKey(const std::string& key, bool ctrlDown, bool floating) {
  // With Ctrl held, keys pass untouched so shortcuts reach the edit box.
  if (ctrlDown) return key;
  std::string sep = DisplayDecimalSeparator();
  // Both common separators, and the locale's own, are inserted as the locale separator.
  if (key == "," || key == "." || key == sep) return sep;
  if (key == "\b" || key == "+" || key == "-") return key;
  if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') return key;
  if ((key == "e" || key == "E") && floating) return key;
  return std::nullopt;
}

std::optional<double> ParseDisplayNumber(const std::string& text) {
  std::string t = Trim(text);
  std::string sep = DisplayDecimalSeparator();
  if (sep != ".") {
    // A "." is no decimal separator here; the key filter never lets one in.
    if (t.find('.') != std::string::npos) return std::nullopt;
    // Each locale separator becomes '.' before ParseDouble sees the text; with a comma locale,
    // "1,5" is read as 1.5.
    for (size_t p = t.find(sep); p != std::string::npos; p = t.find(sep, p + 1)) t.replace(p, sep.size(), 1, '.');
  }
  return ParseDouble(t);
}

// The value 0 is not the no-value marker, so a new field shows "0".
TNumericValueHandler::TNumericValueHandler() : FDefaultTextHint(_("Default")) { UpdateText(); }

// Both registrations capture this, so both are removed here: the family subscription first, then
// the controller's free notification.
TNumericValueHandler::~TNumericValueHandler() {
  Unsubscribe();
  if (FUnitController && FFreeToken) FUnitController->DeleteUnitHandlerFreeNotification(FFreeToken);
}

// --- conversion ---

TUnitConvFamily* TNumericValueHandler::ConvFamily() const {
  // ufNumber means a plain number, with no conversion and no unit.
  if (!FUnitController || FUnitConvFamily == ufNumber) return nullptr;
  return &FUnitController->Family(FUnitConvFamily);
}

double TNumericValueHandler::ToDisplay(double si) const {
  // The derived-class hook runs on the SI value first, then the family's unit conversion; ToSI
  // runs the same two steps in reverse.
  double v = AdjustSIOut(si);
  if (auto* f = ConvFamily()) v = f->SIToUnit(v);
  return v;
}

double TNumericValueHandler::ToSI(double display) const {
  double v = display;
  if (auto* f = ConvFamily()) v = f->UnitToSI(v);
  return AdjustSIIn(v);
}

// The "no value" marker is never converted.
double TNumericValueHandler::Value() const {
  return FValueInSI == FDefaultValueInSI ? FDefaultValueInSI : ToDisplay(FValueInSI);
}

void TNumericValueHandler::RawSetValue(double value) {
  FValueInSI = value == FDefaultValueInSI ? FDefaultValueInSI : ToSI(value);
}

void TNumericValueHandler::SetValue(double value) {
  // Valid may move the value inside the range through its reference. The moved value is what gets
  // stored, so the result is ignored.
  Valid(value);
  RawSetValue(value);
  ClampToDataType();
  UpdateText();
}

void TNumericValueHandler::SetValueInSI(double value) {
  FValueInSI = value;
  ClampToDataType();
  UpdateText();
}

// --- bounds ---

double TNumericValueHandler::GetMax() const { return ToDisplay(FMaxInSI); }
double TNumericValueHandler::GetMin() const { return ToDisplay(FMinInSI); }

void TNumericValueHandler::ClampToDataType() {
  // Bounds outside the data type fall back to the type's limits: with dtByte, a minimum of -5
  // becomes 0. A value outside the type becomes 0, but the no-value marker is left alone.
  double lo = DataTypeLow(FDataType), hi = DataTypeHigh(FDataType);
  if (FMinInSI < lo || FMinInSI > hi) FMinInSI = lo;
  if (FMaxInSI < lo || FMaxInSI > hi) FMaxInSI = hi;
  if (FValueInSI != FDefaultValueInSI && (FValueInSI < lo || FValueInSI > hi)) FValueInSI = 0;
}

void TNumericValueHandler::SetMin(double value) { SetMinInSI(ToSI(value)); }
void TNumericValueHandler::SetMax(double value) { SetMaxInSI(ToSI(value)); }

void TNumericValueHandler::SetMinInSI(double value) {
  if (value == FMinInSI) return;
  FMinInSI = value;
  ClampToDataType();
  // Order matters: first the type limits, then the minimum may not pass the maximum, then the
  // value is raised to the new minimum.
  if (FMinInSI > FMaxInSI) FMinInSI = FMaxInSI;
  if (FValueInSI < FMinInSI) FValueInSI = FMinInSI;
  UpdateText();
}

void TNumericValueHandler::SetMaxInSI(double value) {
  if (value == FMaxInSI) return;
  FMaxInSI = value;
  ClampToDataType();
  if (FMaxInSI < FMinInSI) FMaxInSI = FMinInSI;
  if (FValueInSI > FMaxInSI) FValueInSI = FMaxInSI;
  UpdateText();
}

void TNumericValueHandler::SetMinMax(double max, double min) { SetMinMaxInSI(ToSI(max), ToSI(min)); }

void TNumericValueHandler::SetMinMaxInSI(double max, double min) {
  FMaxInSI = max;
  FMinInSI = min;
  // Reversed bounds are swapped rather than refused.
  if (FMinInSI > FMaxInSI) std::swap(FMinInSI, FMaxInSI);
  ClampToDataType();
  BringValueIntoRange();
  UpdateText();
}

void TNumericValueHandler::BringValueIntoRange() {
  if (FValueInSI < FMinInSI) FValueInSI = FMinInSI;
  if (FValueInSI > FMaxInSI) FValueInSI = FMaxInSI;
}

// --- validation ---

bool TNumericValueHandler::Valid(double& value) {
  if (FValidate == vaNone) return true;
  double mn = GetMin(), mx = GetMax();
  // A value within the relative tolerance of a bound counts as inside.
  bool outside = (value < mn || value > mx) && !SameValue(value, mn) && !SameValue(value, mx);
  if (!outside) return true;
  if (FValidate == vaMessage)
    ShowMessage(FillText(_("Value = %s"), {DisplayValueAndUnit(value)}) + "\r\n" +
                FillText(_("Value must be between %s and %s"), {DisplayValueAndUnit(mn), DisplayValueAndUnit(mx)}));
  // Non-floating types keep step 0, so an out-of-range integer lands right on the bound.
  double step = 0;
  if (IsFloatingType(FDataType)) {
    if (FNumericType == ntFixed) {
      // Fixed notation steps by one shown decimal: 2 decimals give 0.01.
      step = std::pow(10.0, -FDecimals);
    } else {
      double width = mx - mn;
      int n = std::max(IntegerDigits(width, FSignificantDigits), IntegerDigits(mx, FSignificantDigits));
      // Ranges below 1 would give a step wider than the range itself, which would then
      // move the maximum; one tenth of the range at most keeps the user's bounds.
      n = std::max(n, 1);
      // For the range 0..100 with no significant digits: n = 3 and step = 0.1, so 150 becomes 99.9
      // and -5 becomes 0.1.
      step = width / std::pow(10.0, n);
    }
  }
  // A step wider than the range would put the pulled value outside it, so the maximum moves to two
  // steps above the minimum. Fixed notation with 2 decimals on 0..0.005 gets a maximum of 0.02.
  if (step > mx - mn) {
    SetMax(mn + 2 * step);
    mx = GetMax();
  }
  value = value < mn ? mn + step : mx - step;
  return false;
}

// Compares with the SI value saved by StoreValue, using the same tolerance as Valid.
bool TNumericValueHandler::ValueChanged() const { return !SameValue(FValueInSI, FOldValue); }

// --- text ---

std::string TNumericValueHandler::FormatValue(double v) const {
  if (!IsFloatingType(FDataType)) {
    double r = std::nearbyint(v);
    // Integer types print the rounded value directly while it fits a long long; beyond 9e18
    // general notation with Digits precision is used.
    if (std::fabs(r) < 9e18) return std::to_string(static_cast<long long>(r));
    return FloatToStrF(r, TFloatFormat::ffGeneral, FDigits, 0);
  }
  int decimals = FDecimals;
  // This is FormatSignificant's rule: round to the significant digits, then show only the decimals
  // they still need, at most Decimals. Values within 1e-12 of zero keep Decimals.
  if (FSignificantDigits > 0 && std::fabs(v) > 1e-12 && std::isfinite(v)) {
    int c = DecimalExponent(v);
    v = RoundToSignificantDigits(v, FSignificantDigits);
    decimals = std::min(FDecimals, std::max(0, FSignificantDigits - (c + 1)));
  }
  TFloatFormat f = FNumericType == ntFixed      ? TFloatFormat::ffFixed
                   : FNumericType == ntExponent ? TFloatFormat::ffExponent
                                                : TFloatFormat::ffGeneral;
  // Digits is the precision in every notation; decimals are the fraction length in fixed notation
  // and the exponent width in exponent notation.
  return FloatToStrF(v, f, FDigits, decimals, DisplayDecimalSeparator());
}

void TNumericValueHandler::UpdateText() {
  // The no-value marker shows as empty text; OnTextChange fires on every call, whether the text
  // changed or not.
  FText = FValueInSI == FDefaultValueInSI ? std::string() : FormatValue(Value());
  if (OnTextChange) OnTextChange();
}

std::string TNumericValueHandler::DisplayValueAndUnit(double value) const {
  std::string unit = GetUnitStr();
  std::string text = FormatValue(value);
  // "-" stands for a unit family without a controller and is not appended.
  if (!unit.empty() && unit != "-") text += " " + unit;
  return text;
}

std::string TNumericValueHandler::GetUnitStr() const {
  if (FUnitConvFamily == ufNumber) return {};
  if (!FUnitController) return "-";
  return FUnitController->Family(FUnitConvFamily).UnitString();
}

std::string TNumericValueHandler::GetTextHint() const {
  // With the default settings (limit -1, which is above the marker) the hint is the translated
  // text; otherwise the default value is formatted without unit conversion.
  return FDefaultLimit > FDefaultValueInSI ? FDefaultTextHint : FormatValue(FDefaultValueInSI);
}

void TNumericValueHandler::ShowMessage(const std::string& text) const {
  if (OnMessage) OnMessage(text);
}

// --- precision and type ---

void TNumericValueHandler::SetDigits(int v) {
  FDigits = v;
  UpdateText();
}
void TNumericValueHandler::SetDecimals(int v) {
  FDecimals = v;
  UpdateText();
}
void TNumericValueHandler::SetSignificantDigits(int v) {
  FSignificantDigits = v;
  UpdateText();
}
void TNumericValueHandler::SetNumericType(TNumericType v) {
  // Only floating types may use fixed or exponent notation; integer types stay general.
  FNumericType = IsFloatingType(FDataType) ? v : ntGeneral;
  UpdateText();
}
void TNumericValueHandler::SetDataType(TDataType v) {
  FDataType = v;
  if (!IsFloatingType(v)) FNumericType = ntGeneral;
  // The new type's limits may move the bounds and reset the value to 0.
  ClampToDataType();
  UpdateText();
}
void TNumericValueHandler::SetDefaultValueInSI(double v) {
  FDefaultValueInSI = v;
  UpdateText();
}

// --- unit controller and family ---

void TNumericValueHandler::Subscribe() {
  // A nonzero FFreeToken means this controller's notification is already in place, so it is
  // registered once.
  if (FUnitController && !FFreeToken)
    FFreeToken = FUnitController->AddUnitHandlerFreeNotification([this](TUnitController*) {
      // The controller goes away: forget it and show values unconverted.
      Unsubscribe();
      FUnitController = nullptr;
      FFreeToken = 0;
      UpdateText();
    });
  // A family subscription is taken only for a converting family and only when none is held.
  // Callers unsubscribe first, so that a new family can be registered.
  if (auto* f = ConvFamily(); f && !FSubscribedFamily) {
    FSubscribedFamily = f;
    FFamilyToken = f->AddUnitConvChangeNotification([this](TUnitConvFamily*) {
      // A change of unit resets notation, decimals and significant digits to the newly selected
      // unit's, then redraws.
      ApplyFamilyPrecision();
      UpdateText();
    });
  }
}

void TNumericValueHandler::Unsubscribe() {
  // Tokens are cleared so that Subscribe registers again.
  if (FSubscribedFamily) FSubscribedFamily->DeleteUnitConvChangeNotification(FFamilyToken);
  FSubscribedFamily = nullptr;
  FFamilyToken = 0;
}

void TNumericValueHandler::ApplyFamilyPrecision() {
  TUnitConvFamily* f = ConvFamily();
  if (!f || !f->SelectedUnit()) return;
  const TUnitConv& u = *f->SelectedUnit();
  // A negative maximum of decimals selects general notation with 2 decimals; otherwise floating
  // types use fixed notation with the unit's decimals.
  if (u.MaxDecimals() < 0) {
    FNumericType = ntGeneral;
    FDecimals = 2;
  } else {
    FNumericType = IsFloatingType(FDataType) ? ntFixed : ntGeneral;
    FDecimals = u.MaxDecimals();
  }
  // This method does no redraw; each caller calls UpdateText afterwards.
  FSignificantDigits = u.SignificantDigits();
}

void TNumericValueHandler::SetUnitController(TUnitController* controller) {
  if (controller == FUnitController) return;
  // The held family and the free notification come from the old controller, so both are removed
  // before it is replaced.
  Unsubscribe();
  if (FUnitController && FFreeToken) FUnitController->DeleteUnitHandlerFreeNotification(FFreeToken);
  FFreeToken = 0;
  FUnitController = controller;
  Subscribe();
  ApplyFamilyPrecision();
  UpdateText();
}

void TNumericValueHandler::SetUnitFamily(TUnitConvFamilyType family) {
  if (family == FUnitConvFamily) return;
  Unsubscribe();
  FUnitConvFamily = family;
  Subscribe();
  ApplyFamilyPrecision();
  UpdateText();
}

// --- what the edit box forwards ---

std::optional<std::string> TNumericValueHandler::FilterKey(const std::string& key, bool ctrlDown) const {
  return FilterNumericKey(key, ctrlDown, IsFloatingType(FDataType));
}

// StoreValue lets Leave's ValueChanged compare with the value the field had on entry.
const std::string& TNumericValueHandler::Enter() {
  StoreValue();
  return FText;
}

std::optional<double> TNumericValueHandler::ParseText(const std::string& text) const {
  return ParseDisplayNumber(text);
}

double TNumericValueHandler::ValueFromText(const std::string& text) {
  // The value is taken only when it parses and differs from the current one. There is no
  // validation, clamping or text update.
  if (auto v = ParseText(text); v && *v != Value()) RawSetValue(*v);
  return Value();
}

TNumericValueHandler::TLeaveResult TNumericValueHandler::Leave(const std::string& text,
                                                               const std::function<void(double, bool&)>& onValidate) {
  std::string t = Trim(text);
  if (t.empty()) {
    // Empty text goes through SetValue with the default value and ends without the exit event.
    SetValue(FDefaultValueInSI);
    return TLeaveResult::lrNoEvent;
  }
  auto parsed = ParseText(t);
  if (!parsed) {
    ShowMessage(FillText(_("%s is not a valid numeric input"), {t}));
    return TLeaveResult::lrKeepFocus;
  }
  double v = *parsed;
  // A typed number equal to the no-value marker is stored as is, without validation.
  if (v == FDefaultValueInSI) {
    FValueInSI = FDefaultValueInSI;
    UpdateText();
    return TLeaveResult::lrExit;
  }
  bool inRange = Valid(v);  // pulls v inside when it is not
  bool ok = inRange;
  // The page sees the pulled-in value and may accept it by setting ok, or refuse one that was in
  // range.
  if (onValidate) onValidate(v, ok);
  if (ok) {
    SetValue(v);
    // The exit event fires only when the value differs from the one saved by Enter.
    return ValueChanged() ? TLeaveResult::lrExit : TLeaveResult::lrNoEvent;
  }
  if (inRange) return TLeaveResult::lrKeepFocus;  // the page refused a value in range
  // The value was out of range and not accepted: the pulled-in value is still stored, and only
  // vaSilent lets the field go.
  RawSetValue(v);
  ClampToDataType();
  UpdateText();
  return FValidate == vaSilent ? TLeaveResult::lrExit : TLeaveResult::lrKeepFocus;
}

}  // namespace kv
