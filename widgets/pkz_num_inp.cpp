// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/pkz_num_inp.h"
#include "model/translate_qt.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QTimer>

#include <cmath>
#include <limits>

#include "base/translate.h"
#include "units/float_format.h"
#include "widgets/numerical_input.h"

namespace kv {

namespace {
// Default width in pixels, used by both the constructor and sizeHint.
constexpr int kDefaultWidth = 85;
// How many characters the user may type; UpdateText raises the limit for longer formatted text.
constexpr int kMaxTypedLength = 12;


// printf's %g in the user's notation, for the range message.
QString FormatG(double v) {
  QLocale l;
  l.setNumberOptions(QLocale::OmitGroupSeparator);
  // Uses the default locale's decimal separator without grouping, with six significant digits; for
  // example, 1234567 becomes 1.23457e+06.
  return l.toString(v, 'g', 6);
}

// Each "%g" takes the next value in order; extra values are ignored, and an extra "%g" is left as
// it stands. For example, "between %g and %g" with {0, 100} becomes "between 0 and 100".
QString FillG(QString format, std::initializer_list<double> args) {
  for (double a : args) {
    const qsizetype p = format.indexOf(QLatin1String("%g"));
    if (p < 0) break;
    format.replace(p, 2, FormatG(a));
  }
  return format;
}

bool IsRealFocusChange(const QFocusEvent* e) {
  // Opening a popup or switching windows moves the focus without the user leaving the field, so
  // such events neither validate nor select.
  return e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason;
}
}  // namespace

bool IsFloatingType(TpkzDataType t) {
  return t == TpkzDataType::dtDouble || t == TpkzDataType::dtExtended || t == TpkzDataType::dtReal ||
         t == TpkzDataType::dtSingle;
}

double DataTypeLow(TpkzDataType t) {
  switch (t) {
    case TpkzDataType::dtByte: return 0;
    case TpkzDataType::dtDouble: return -1.7e308;
    case TpkzDataType::dtExtended: return -std::numeric_limits<double>::max();
    case TpkzDataType::dtInteger: return -32768;
    case TpkzDataType::dtLongint: return -2147483647;
    case TpkzDataType::dtReal: return -1.7e38;
    case TpkzDataType::dtShortint: return -128;
    case TpkzDataType::dtSingle: return -3.4e38;
    case TpkzDataType::dtWord: return 0;
  }
  // A data type outside the switch gives 0 as its bound; DataTypeHigh does the same.
  return 0;
}

double DataTypeHigh(TpkzDataType t) {
  switch (t) {
    case TpkzDataType::dtByte: return 255;
    case TpkzDataType::dtDouble: return 1.7e308;
    case TpkzDataType::dtExtended: return std::numeric_limits<double>::max();
    case TpkzDataType::dtInteger: return 32767;
    case TpkzDataType::dtLongint: return 2147483647;
    case TpkzDataType::dtReal: return 1.7e38;
    case TpkzDataType::dtShortint: return 127;
    case TpkzDataType::dtSingle: return 3.4e38;
    case TpkzDataType::dtWord: return 65535;
  }
  return 0;
}

TpkzNumInp::TpkzNumInp(QWidget* parent)
    : QLineEdit(parent), FMin(-std::numeric_limits<double>::max()), FMax(std::numeric_limits<double>::max()) {
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setMaxLength(kMaxTypedLength);
  setText(QStringLiteral("0.0"));
  resize(kDefaultWidth, QLineEdit::sizeHint().height());
}

QSize TpkzNumInp::sizeHint() const { return {kDefaultWidth, QLineEdit::sizeHint().height()}; }

QString TpkzNumInp::FormatValue(double v) const {
  // Integer types print the value rounded by nearbyint, which rounds halves to even in the default
  // mode; for example, 2.5 gives "2".
  if (!IsFloatingType(FDataType)) return QString::number(static_cast<long long>(std::nearbyint(v)));
  // Zero, infinities and NaN skip the significant-digit rounding.
  if (FSignificantDigits > 0 && v != 0 && std::isfinite(v)) v = RoundToSignificantDigits(v, FSignificantDigits);
  const TFloatFormat f = FNumericType == ntFixed      ? TFloatFormat::ffFixed
                         : FNumericType == ntExponent ? TFloatFormat::ffExponent
                                                      : TFloatFormat::ffGeneral;
  return QString::fromStdString(FloatToStrF(v, f, FDigits, FDecimals, DisplayDecimalSeparator()));
}

void TpkzNumInp::UpdateText() {
  // Integer types keep the rounded value, not only show it.
  if (!IsFloatingType(FDataType)) FValue = std::nearbyint(FValue);
  const QString t = FormatValue(FValue);
  // setText cuts text to maxLength, so the limit grows to fit; for example, a 15-character result
  // sets it to 15.
  setMaxLength(std::max<int>(kMaxTypedLength, static_cast<int>(t.size())));
  setText(t);
}

void TpkzNumInp::ClampToDataType() {
  // dtExtended already spans all doubles, so it needs no clamping.
  if (FDataType == TpkzDataType::dtExtended) return;
  const double lo = DataTypeLow(FDataType), hi = DataTypeHigh(FDataType);
  if (FMin < lo || FMin > hi) FMin = lo;
  if (FMax < lo || FMax > hi) FMax = hi;
  // Bounds outside the type's range snap to the type's limits, but an out-of-range value becomes
  // 0, not a bound. For example, with dtByte a maximum of 1000 becomes 255, while a value of 300
  // becomes 0.
  if (FValue < lo || FValue > hi) FValue = 0;
}

double TpkzNumInp::Value() {
  // Reading takes whatever the text parses to, with no range check and no integer rounding;
  // unparsable text keeps FValue.
  if (auto v = ParseDisplayNumber(text().toStdString())) FValue = *v;
  return FValue;
}

void TpkzNumInp::SetValue(double v) {
  // Only the type's limits apply here; FMin and FMax are checked only when the user leaves the
  // field.
  FValue = v;
  ClampToDataType();
  UpdateText();
}

void TpkzNumInp::SetMin(double v) {
  // Changing a bound leaves the text and the value as they are, unless they fall outside the
  // type's range.
  FMin = v;
  ClampToDataType();
}

void TpkzNumInp::SetMax(double v) {
  FMax = v;
  ClampToDataType();
}

void TpkzNumInp::SetDataType(TpkzDataType t) {
  FDataType = t;
  // Integer types have no fixed or exponent notation.
  if (!IsFloatingType(t)) FNumericType = ntGeneral;
  ClampToDataType();
  UpdateText();
}

void TpkzNumInp::SetNumericType(TNumericType t) {
  FNumericType = IsFloatingType(FDataType) ? t : ntGeneral;
  UpdateText();
}

void TpkzNumInp::SetDigits(int v) {
  FDigits = v;
  UpdateText();
}

void TpkzNumInp::SetDecimals(int v) {
  FDecimals = v;
  UpdateText();
}

void TpkzNumInp::SetSignificantDigits(int v) {
  FSignificantDigits = v;
  UpdateText();
}

double TpkzNumInp::InRangeOf(TpkzDataType t) {
  const double v = Value();
  const bool integer = !IsFloatingType(t);
  // The target type, not FDataType, decides rounding and limits, and out-of-range values give 0.
  // For example, text "300" read AsByte gives 0, and "-1.6" read AsInteger gives -2.
  const double r = integer ? std::nearbyint(v) : v;
  return r < DataTypeLow(t) || r > DataTypeHigh(t) ? 0 : r;
}

// These casts cannot overflow, because InRangeOf has already kept the value within the target
// type's range.
uint8_t TpkzNumInp::AsByte() { return static_cast<uint8_t>(InRangeOf(TpkzDataType::dtByte)); }
double TpkzNumInp::AsDouble() { return InRangeOf(TpkzDataType::dtDouble); }
int16_t TpkzNumInp::AsInteger() { return static_cast<int16_t>(InRangeOf(TpkzDataType::dtInteger)); }
int32_t TpkzNumInp::AsLongint() { return static_cast<int32_t>(InRangeOf(TpkzDataType::dtLongint)); }
double TpkzNumInp::AsReal() { return InRangeOf(TpkzDataType::dtReal); }
int8_t TpkzNumInp::AsShortInt() { return static_cast<int8_t>(InRangeOf(TpkzDataType::dtShortint)); }
float TpkzNumInp::AsSingle() { return static_cast<float>(InRangeOf(TpkzDataType::dtSingle)); }
uint16_t TpkzNumInp::AsWord() { return static_cast<uint16_t>(InRangeOf(TpkzDataType::dtWord)); }

void TpkzNumInp::keyPressEvent(QKeyEvent* event) {
  if (FilterNumericKeyPress(this, event, IsFloatingType(FDataType))) return;
  QLineEdit::keyPressEvent(event);
}

void TpkzNumInp::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // Select all when the focus truly arrives or returns after a refused leave; either way, the
  // pending flag is spent.
  if (IsRealFocusChange(event) || FPendingReturn) selectAll();
  FPendingReturn = false;
}

void TpkzNumInp::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // Popups and window switches leave the text unchecked.
  if (!IsRealFocusChange(event)) return;
  const QString typed = text();
  auto keepFocus = [this] {
    // The focus is taken back on a later pass of the event loop, after this event and any message
    // box. If the window is still inactive then, FPendingReturn makes the next focusIn select all.
    QTimer::singleShot(0, this, [this] {
      setFocus(Qt::OtherFocusReason);
      selectAll();
      // Behind a message box the window is inactive: it gives the focus back later.
      FPendingReturn = !hasFocus();
    });
  };
  const auto parsed = ParseDisplayNumber(typed.toStdString());
  // Unparsable text changes nothing, shows a message and takes the focus back without emitting
  // exited.
  if (!parsed) {
    ShowNumericInputMessage(this, OnMessage,
                            QStringLiteral("'") + typed + QStringLiteral("'") + TrQ(" is not a valid numeric input."));
    keepFocus();
    return;
  }
  const double v = *parsed;
  if (FValidate != vaNone && (v < FMin || v > FMax)) {
    // vaNone skips the range check. vaSilent pulls the value to the nearer bound: with a range of
    // 0 to 10, typing 12 leaves 10, reformatted, without emitting exited.
    if (FValidate == vaSilent) {
      // Pulled to the bound, and left quietly.
      FValue = v < FMin ? FMin : FMax;
      UpdateText();
      return;
    }
    // The message repeats the typed value formatted for display, followed by both bounds.
    ShowNumericInputMessage(this, OnMessage,
                            TrQ("Value= ") + QStringLiteral("\n\r") + FormatValue(v) + QStringLiteral("\n\r") +
                                FillG(TrQ("Value must be between %g and %g"), {FMin, FMax}));
    keepFocus();
    return;
  }
  // An accepted value is stored and reformatted, which rounds integer types, and exited is emitted
  // on every accepted leave.
  FValue = v;
  UpdateText();
  emit exited();
}

}  // namespace kv
