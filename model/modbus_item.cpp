// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/modbus_item.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "base/number_text.h"
#include "base/translate.h"
#include "model/modbus_item_list.h"
#include "model/process_state.h"

namespace kv {

namespace {

double Pow10(int n) {
  static const double table[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};
  // Powers 0 to 10 come from the table exactly; any other power, including negative ones, goes
  // through std::pow.
  return (n >= 0 && n <= 10) ? table[n] : std::pow(10.0, n);
}

enum class ShownUnit { Same, Fahrenheit, FahrenheitDiff, Psi, Psig };

ShownUnit ShownUnitOf(const TModbusItem& it) {
  // Only scaled floats are converted, and only while imperial units are shown; the unit text must
  // match exactly.
  if (it.FParamType != mptScaledFloat || !ShowImperialUnits()) return ShownUnit::Same;
  if (it.FUom == QStringLiteral("°C")) return ShownUnit::Fahrenheit;
  if (it.FUom == QStringLiteral("K")) return ShownUnit::FahrenheitDiff;
  if (it.FUom == QStringLiteral("bar")) return ShownUnit::Psi;
  if (it.FUom == QStringLiteral("barg")) return ShownUnit::Psig;
  return ShownUnit::Same;
}

// 1 bar is 100000 Pa, so 1 bar shows as about 14.5038 psi.
constexpr double kPaPerPsi = 6894.757;

// Fixed notation the way the program always showed values: the number is first taken to
// 7 significant digits, then rounded half away from zero to the decimals; the user's
// decimal separator, no group separators.
QString FormatFixed7(double v, int decimals) {
  // NaN and infinity are returned as QString::number writes them.
  if (!std::isfinite(v)) return QString::number(v);
  if (decimals < 0) decimals = 0;
  if (decimals > 15) decimals = 15;
  // Printing with six digits after the point in exponent form keeps seven significant digits:
  // 0.123456789 becomes 0.1234568.
  double d7 = ParseDouble(QString::number(v, 'e', 6).toStdString()).value_or(v);
  double p = Pow10(decimals);
  double scaled = d7 * p;
  // A tiny push away from zero lets a value stored just under a half still round up: 2.675 is
  // 267.49999999999997 at 2 decimals, which becomes 268 and shows as "2.68".
  double r = std::round(scaled + std::copysign(1e-9 * std::max(1.0, std::fabs(scaled)), scaled));
  // The rounded value -0.0 does not count as negative, so -0.001 at 2 decimals shows "0.00".
  bool neg = r < 0;
  QString digits = QString::number(std::fabs(r), 'f', 0);
  if (decimals > 0) {
    while (digits.size() <= decimals) digits.prepend(QLatin1Char('0'));
    digits.insert(digits.size() - decimals, QLocale().decimalPoint());
  }
  if (neg) digits.prepend(QLocale().negativeSign());
  return digits;
}

// Each entry sits at its code's position; empty strings mark codes that have no text, and
// PredefFromText never matches them.
const char* const kAnalogTypes[kAnalogTypeCodeCount] = {
    "",         "NTC-10K",   "0-5 V",     "0-1 V",     "0-10 V",      "0-20 mA",    "4-20 mA",
    "PT1000",   "",          "NTC-100K",  "NI1000TK5", "0-5 V NOP",   "NTC-2K",     "NTC-TABLE",
    "PT1000 HR", "2-10 V",   "0-20 mA REF", "0-10 V REF", "",         "",           "",
    "",         "",          "",          "PRESSIQ 1-5 V", "PRESSIQR 5 V", "PRESSIQ 0-10 V"};

// The first code whose text matches is returned; empty or unknown text gives 0.
int PredefFromText(const QString& text, bool v16) {
  if (text.isEmpty()) return 0;
  for (int c = 0; c < kAnalogTypeCodeCount; ++c) {
    QString t = v16 ? AnalogTypeText_1_6(c) : AnalogTypeText(c);
    if (!t.isEmpty() && t == text) return c;
  }
  return 0;
}

}  // namespace

QString AnalogTypeText(int code) {
  if (code < 0 || code >= kAnalogTypeCodeCount) return {};
  return QString::fromLatin1(kAnalogTypes[code]);
}

// Code 1 has no text in this variant, so it can be neither shown nor selected there.
QString AnalogTypeText_1_6(int code) { return code == 1 ? QString() : AnalogTypeText(code); }

int MinutesFromText(const QString& text) {
  auto num = [](const QString& s) {
    bool ok = false;
    int v = s.trimmed().toInt(&ok);
    return ok ? v : 0;
  };
  // The text is read as "HH:MM": "07:30" gives 450, and a part that does not parse counts as 0, so
  // "ab:15" gives 15.
  return num(text.mid(0, 2)) * 60 + num(text.mid(3, 2));
}

namespace {

// A value as a whole number within [lo, hi]; what is no number at all counts as 0, so that
// a range or value from a hostile file never makes the conversion undefined.
int64_t WholeNumber(double v, int64_t lo, int64_t hi) {
  const double r = RoundHalfEven(v);
  if (std::isnan(r)) return 0;
  // The limits are compared in double, so the final cast only sees values strictly inside the
  // range.
  if (r <= double(lo)) return lo;
  if (r >= double(hi)) return hi;
  return static_cast<int64_t>(r);
}

int WholeInt(double v) {
  return static_cast<int>(WholeNumber(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

qint64 WholeInt64(double v) {
  return WholeNumber(v, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
}

}  // namespace

QString MinutesToText(int minutes) {
  // Hours are not limited to two digits: 450 gives "07:30", and 6000 gives "100:00".
  int h = minutes / 60, m = minutes % 60;
  return QStringLiteral("%1:%2").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'));
}

TModbusItem::~TModbusItem() = default;

void TModbusItem::SetDescription(const QString& d) {
  QString s = d;
  while (s.contains(QLatin1String("  "))) s.replace(QLatin1String("  "), QLatin1String(" "));
  FDescription = s;
}

int TModbusItem::IntValue() const { return WholeInt(FValue); }

bool TModbusItem::UnsignedRegister() const {
  double m = FMax;
  // The scaled maximum decides the signedness: max 655.35 with 2 decimals gives 65535, which reads
  // unsigned; max 100 with 1 decimal gives 1000, which reads signed. A negative maximum always
  // reads signed.
  return m >= 0 && RoundHalfEven(m * Pow10(FDecimals)) > 32767;
}

float DecodeWord(const TModbusItem& item, uint16_t word) {
  if (item.FParamType != mptScaledFloat) return static_cast<float>(word);
  // When signed, 0xFFFF reads as -1, which with 1 decimal gives -0.1.
  const double raw = item.UnsignedRegister() ? double(word) : double(static_cast<int16_t>(word));
  return static_cast<float>(raw / Pow10(item.FDecimals));
}

uint16_t EncodeWord(const TModbusItem& item, float value) {
  // -0.1 with 1 decimal scales to -1, and keeping the low 16 bits writes 0xFFFF. Values that are
  // not finite write 0, and huge values are clamped before the mask.
  const double v = item.FParamType == mptScaledFloat ? double(value) * Pow10(item.FDecimals) : double(value);
  const double r = RoundHalfEven(v);
  int64_t i;
  if (!std::isfinite(r)) i = 0;
  else if (r > 9.2e18) i = std::numeric_limits<int64_t>::max();
  else if (r < -9.2e18) i = std::numeric_limits<int64_t>::min();
  else i = static_cast<int64_t>(r);
  return static_cast<uint16_t>(static_cast<uint64_t>(i) & 0xFFFFu);
}

void TModbusItem::SetReadValue(uint16_t w) {
  // The raw word is kept next to the decoded value so that accessors can take bytes from it
  // regardless of scaling.
  FRawValue = w;
  FValue = DecodeWord(*this, w);
}

uint16_t TModbusItem::WriteValue() const { return EncodeWord(*this, FValue); }

int TModbusItem::ZeroBasedEnum() const { return FEnumVals.ZeroBasedIndexOfEnum(FValue); }

void TModbusItem::SetZeroBasedEnum(int i) {
  const TEnumItem& e = FEnumVals[i];  // throws for an invalid position
  float nv = static_cast<float>(e.Enum);
  // No notice is raised when the stored number does not change.
  if (FValue == nv) return;
  FValue = nv;
  if (FNotifyEnumChange) FNotifyEnumChange(this);
}

QString TModbusItem::EnumStr() const {
  int i = ZeroBasedEnum();
  // An unmatched value gives the text "-1".
  if (i < 0) return QString::number(i);
  return FEnumVals[i].Value;
}

// Text that matches no entry gives index -1, and SetZeroBasedEnum then throws.
void TModbusItem::SetEnumStr(const QString& t) { SetZeroBasedEnum(FEnumVals.ZeroBasedIndexOfValue(t)); }

QString TModbusItem::NameAndDescription() const {
  return FName + QStringLiteral(". (") + FDescription + QStringLiteral(". ") + FWPXLabel + QStringLiteral(")");
}

float TModbusItem::ToDisplayUnit(float v) const {
  switch (ShownUnitOf(*this)) {
    // 20 °C shows as 68 °F; a Kelvin difference is only scaled, so 10 K shows as 18 °F.
    case ShownUnit::Fahrenheit: return static_cast<float>(double(v) * 9.0 / 5.0 + 32.0);
    case ShownUnit::FahrenheitDiff: return static_cast<float>(double(v) * 9.0 / 5.0);
    case ShownUnit::Psi:
    case ShownUnit::Psig: return static_cast<float>(double(v) * 100000.0 / kPaPerPsi);
    case ShownUnit::Same: break;
  }
  return v;
}

float TModbusItem::FromDisplayUnit(float y) const {
  switch (ShownUnitOf(*this)) {
    case ShownUnit::Fahrenheit: return static_cast<float>((double(y) - 32.0) * 5.0 / 9.0);
    case ShownUnit::FahrenheitDiff: return static_cast<float>(double(y) * 5.0 / 9.0);
    case ShownUnit::Psi:
    case ShownUnit::Psig: return static_cast<float>(double(y) * kPaPerPsi / 100000.0);
    case ShownUnit::Same: break;
  }
  return y;
}

float TModbusItem::DisplayValue() const {
  if (InvalidNumber()) return kInvalidDisplayValue;
  switch (FParamType) {
    case mptScaledFloat: return ToDisplayUnit(FValue);
    // Enumerations return the entry position, not the stored number.
    case mptEnum: return static_cast<float>(ZeroBasedEnum());
    case mptString: return kInvalidDisplayValue;
    default: return static_cast<float>(IntValue());
  }
}

void TModbusItem::SetDisplayValue(float y) {
  switch (FParamType) {
    case mptInt:
    case mptMinutes: SetIntValue(WholeInt(y)); break;
    case mptScaledFloat: FValue = FromDisplayUnit(y); break;
    case mptBoolTrue:
    case mptBoolYes:
    case mptBoolOn:
    case mptBoolOpen:
    // Any value above 0.5 counts as set.
    case mptManualAction: SetBoolVal(y > 0.5f); break;
    case mptEnum: SetZeroBasedEnum(WholeInt(y)); break;
    case mptString: break;
  }
}

TDeviceVersion TModbusItem::DeviceVersion() const {
  // The owning list's version is used when the item has one.
  return FOwnerList ? FOwnerList->Version() : CurrentDeviceVersion();
}

bool TModbusItem::ValidItem() const {
  return DeviceVersion().InWindow(FMajorVersion, FMinorVersion, FMajorVersionUntil, FMinorVersionUntil);
}

bool TModbusItem::ValidAltAddr() const {
  return DeviceVersion().InWindow(FAltMajorVersion, FAltMinorVersion, FAltMajorVersionUntil, FAltMinorVersionUntil);
}

bool TModbusItem::Visible(const TModbusItemList* paramList, bool updateOld) {
  // The visibility function can hide an item in any state; outside the version window the item is
  // hidden unless offline.
  bool v = (!FVisibleFunc || FVisibleFunc(paramList)) && (Offline() || ValidItem());
  if (updateOld) FOldVisible = v;
  return v;
}

float TModbusItem::Minimum(const TModbusItemList* paramList) const {
  // The function is used only when a list is given; otherwise the fixed limit applies.
  return (FMinValFunc && paramList) ? FMinValFunc(paramList) : FMin;
}

float TModbusItem::Maximum(const TModbusItemList* paramList) const {
  return (FMaxValFunc && paramList) ? FMaxValFunc(paramList) : FMax;
}

QString TModbusItem::DisplayUnitStr() const {
  switch (ShownUnitOf(*this)) {
    case ShownUnit::Fahrenheit:
    case ShownUnit::FahrenheitDiff: return QStringLiteral("°F");
    case ShownUnit::Psi: return QStringLiteral("psi");
    case ShownUnit::Psig: return QStringLiteral("psig");
    case ShownUnit::Same: break;
  }
  return FUom;
}

QString TModbusItem::FormatValue(float value, bool ownValue) const {
  if (ownValue && InvalidNumber()) return QStringLiteral("****");
  // Halves round to even, so 0.5 reads as false and 0.6 as true.
  auto word = [&](const char* t, const char* f) { return QString::fromUtf8(RoundHalfEven(value) != 0 ? _(t) : _(f)); };
  switch (FParamType) {
    case mptInt: return QString::number(WholeInt64(value));
    case mptScaledFloat: return FormatFixed7(ToDisplayUnit(value), FDecimals);
    case mptBoolTrue: return word("True", "False");
    case mptBoolYes: return word("Yes", "No");
    case mptBoolOn: return word("On", "Off");
    case mptBoolOpen: return word("Open", "Closed");
    case mptManualAction: return word("On", "Off");
    case mptMinutes: return MinutesToText(WholeInt(value));
    case mptEnum: {
      int i = FEnumVals.ZeroBasedIndexOfEnum(value);
      // The item's own value goes through EnumStr, so an unmatched value shows "-1"; any other
      // value shows its number when no entry matches.
      if (ownValue) return EnumStr();
      return i >= 0 ? FEnumVals[i].Value : QString::number(WholeInt64(value));
    }
    case mptString: return QString();
  }
  return QString();
}

QString TModbusItem::DisplayValueStr() const { return FormatValue(FValue, true); }
QString TModbusItem::DisplayValueStr(float value) const { return FormatValue(value, false); }

QString TModbusItem::DisplayValueStrUnit() const {
  QString u = DisplayUnitStr();
  QString s = DisplayValueStr();
  return u.isEmpty() ? s : s + QLatin1Char(' ') + u;
}

QString TModbusItem::DisplayValueStrUnit(float value) const {
  QString u = DisplayUnitStr();
  QString s = DisplayValueStr(value);
  return u.isEmpty() ? s : s + QLatin1Char(' ') + u;
}

void TModBusIO::SetIOTypes(const QString& ioType, const QString& defaultType) {
  FIOType.clear();
  for (const QString& p : ioType.split(QLatin1Char(';'))) {
    QString t = p.trimmed();
    // Empty parts are dropped.
    if (!t.isEmpty()) FIOType.append(t);
  }
  FDefaultType = defaultType;
  int i = FIOType.indexOf(defaultType);
  // A default that is missing from the list selects position 0; with an empty list,
  // SelectedTypeText then returns an empty string.
  FSelectedType = i < 0 ? 0 : i;
}

QString TModBusIO::SelectedTypeText() const {
  return (FSelectedType >= 0 && FSelectedType < FIOType.size()) ? FIOType[FSelectedType] : QString();
}

int TModBusIO::GetPredefFromSelectedType() const { return PredefFromText(SelectedTypeText(), false); }
int TModBusIO::GetPredefFromSelectedType_1_6() const { return PredefFromText(SelectedTypeText(), true); }

void TModBusIO::SetSelectedTypeFromPredef(int code) {
  QString t = AnalogTypeText(code);
  // A code with no text or no matching entry selects position 0.
  int i = t.isEmpty() ? -1 : FIOType.indexOf(t);
  FSelectedType = i < 0 ? 0 : i;
}

void TModBusIO::SetSelectedTypeFromPredef_1_6(int code) {
  QString t = AnalogTypeText_1_6(code);
  int i = t.isEmpty() ? -1 : FIOType.indexOf(t);
  FSelectedType = i < 0 ? 0 : i;
}

void TModBusIO::ApplyRangeFromEnum(const TModbusItem* source) {
  static const struct {
    const char* text;
    float max;
  } ranges[] = {{"0-100 ppm", 100},   {"0-300 ppm", 300},     {"0-1000 ppm", 1000}, {"0-2000 ppm", 2000},
                {"0-5000 ppm", 5000}, {"0-10000 ppm", 10000}, {"0-20000 ppm", 20000}, {"0-50.00 ppb", 50}};
  if (!source) return;
  QString s = source->EnumStr();
  // The enum text must match an entry exactly; with no match, or with no source, the limits stay
  // unchanged.
  for (const auto& r : ranges)
    if (s == QLatin1String(r.text)) {
      FIOMax = FMax = r.max;
      FIOMin = FMin = 0;
      return;
    }
}

}  // namespace kv
