// SPDX-License-Identifier: GPL-3.0-or-later
#include "units/float_format.h"

#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace kv {

namespace {

// |value| = 0.Digits × 10^Point, Digits without sign; Point = number of integer digits.
struct TDecimal {
  // std::signbit counts -0.0 as negative too; the renderers decide whether a minus actually shows.
  bool Negative = false;
  std::string Digits;
  int Point = 0;
};

// Keeps `keep` digits of d (rounding half up on the decimal digits), padding with zeros.
void RoundDigits(TDecimal& d, int keep) {
  // A negative count means every digit falls below the last decimal kept. For example, 0.0004 at 2
  // decimals asks for keep = -1, and RenderFixed then pads the fraction with zeros.
  if (keep < 0) {
    d.Digits.clear();
    return;
  }
  if (keep < static_cast<int>(d.Digits.size())) {
    // Only the first dropped digit decides the rounding: "12500" with keep = 2 becomes "13".
    bool up = d.Digits[keep] >= '5';
    d.Digits.resize(keep);
    if (up) {
      int i = keep - 1;
      while (i >= 0 && d.Digits[i] == '9') d.Digits[i--] = '0';
      // The carry ran off the front. For 99.9 at zero decimals, "999" with keep = 2 becomes "00",
      // then "100" with Point one higher, so it prints 100. With keep = 0, 0.006 at 2 decimals
      // ("6", Point -2) becomes "1" with Point -1.
      if (i < 0) {
        d.Digits.insert(d.Digits.begin(), '1');
        ++d.Point;
      } else {
        ++d.Digits[i];
      }
    }
  }
}

TDecimal Decompose(double value, int precision) {
  TDecimal d;
  d.Negative = std::signbit(value);
  double a = std::fabs(value);
  // Zero gets `precision` zeros with Point 1, so fixed notation shows "0.00" and exponent notation
  // "0.00E+00" (with precision 3).
  if (a == 0) {
    d.Digits = std::string(precision, '0');
    d.Point = 1;
    return d;
  }
  // 17 digits hold the double exactly enough; the last rounding is done on the decimal
  // digits, half away from zero, as the fixed notation does.
  char buf[64];
  // For example, 1234.5 gives "1.2345000000000000e+03": one digit, then 16 after the point.
  auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 16);
  std::string s(buf, res.ptr);
  size_t e = s.find('e');
  for (size_t i = 0; i < e; ++i)
    if (s[i] != '.') d.Digits += s[i];
  int exp = 0;
  // The '+' is skipped because from_chars takes no leading plus; a '-' is parsed with the number.
  std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exp);
  // Exponent 3 means four integer digits, so 1234.5 has Point 4; at precision 3 its digits round
  // to "123".
  d.Point = exp + 1;
  RoundDigits(d, precision);
  return d;
}

bool AllZero(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == '0'; });
}

std::string Special(double v) {
  if (std::isnan(v)) return "NAN";
  return v > 0 ? "INF" : "-INF";
}

std::string RenderFixed(TDecimal d, int decimals, std::string_view sep) {
  RoundDigits(d, d.Point + decimals);
  std::string intPart, frac;
  // Below 1 the fraction starts with -Point zeros: digits "1" with Point -1 give "01", printed as
  // 0.01.
  if (d.Point <= 0) {
    intPart = "0";
    frac = std::string(-d.Point, '0') + d.Digits;
  } else {
    if (static_cast<int>(d.Digits.size()) < d.Point) d.Digits.append(d.Point - d.Digits.size(), '0');
    intPart = d.Digits.substr(0, d.Point);
    frac = d.Digits.substr(d.Point);
  }
  if (static_cast<int>(frac.size()) < decimals)
    frac.append(decimals - frac.size(), '0');
  else
    frac.resize(decimals);
  size_t nz = intPart.find_first_not_of('0');
  intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
  std::string out;
  // No minus when everything shown is zero, so -0.0001 at 2 decimals prints "0.00".
  if (d.Negative && !(AllZero(intPart) && AllZero(frac))) out.push_back('-');
  out += intPart;
  if (decimals > 0) {
    out.append(sep);
    out.append(frac);
  }
  return out;
}

std::string RenderGeneral(double value, int precision, std::string_view sep) {
  if (value == 0) return "0";
  TDecimal d = Decompose(value, precision);
  while (d.Digits.size() > 1 && d.Digits.back() == '0') d.Digits.pop_back();
  std::string out = d.Negative ? "-" : "";
  // Scientific form is used when the integer part is longer than the precision or the value is
  // below about 1e-5. For example, 1234.5 at precision 3 prints "1.23E3".
  if (d.Point > precision || d.Point < -4) {
    out += d.Digits.substr(0, 1);
    if (d.Digits.size() > 1) out += std::string(sep) + d.Digits.substr(1);
    out.push_back('E');
    out += std::to_string(d.Point - 1);
    return out;
  }
  // The decimals are exactly the significant digits left after the point, so trailing zeros never
  // show: "125" with Point -2 gives 5 decimals, 0.00125.
  int decimals = std::max(0, static_cast<int>(d.Digits.size()) - d.Point);
  return RenderFixed(d, decimals, sep);
}

std::string RenderExponent(double value, int precision, int expDigits, std::string_view sep) {
  TDecimal d = Decompose(value, precision);
  // Zero prints with exponent 0 and no minus, even for -0.0.
  int exp = value == 0 ? 0 : d.Point - 1;
  std::string out = d.Negative && value != 0 ? "-" : "";
  out += d.Digits.substr(0, 1);
  if (d.Digits.size() > 1) out += std::string(sep) + d.Digits.substr(1);
  std::string e = std::to_string(std::abs(exp));
  // expDigits is only a minimum width: exponent 5 with expDigits 2 prints "E+05", and longer
  // exponents are never cut.
  if (static_cast<int>(e.size()) < expDigits) e.insert(0, expDigits - e.size(), '0');
  out.push_back('E');
  out.push_back(exp < 0 ? '-' : '+');
  return out + e;
}

double Pow10(int n) { return std::pow(10.0, n); }

}  // namespace

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits, std::string_view sep) {
  if (!std::isfinite(value)) return Special(value);
  precision = std::clamp(precision, 1, 17);
  switch (format) {
    case TFloatFormat::ffGeneral:
      return RenderGeneral(value, precision, sep);
    case TFloatFormat::ffExponent:
      return RenderExponent(value, precision, std::clamp(digits, 0, 4), sep);
    case TFloatFormat::ffFixed: {
      TDecimal d = Decompose(value, precision);
      // At precision 3, 1234.5 keeps only "123" of its integer part, so fixed notation cannot show
      // it and general notation is used.
      if (value != 0 && d.Point > precision) return RenderGeneral(value, precision, sep);
      return RenderFixed(d, std::clamp(digits, 0, 18), sep);
    }
  }
  return {};
}

int DecimalExponent(double value) {
  double a = std::fabs(value);
  int c = static_cast<int>(std::floor(std::log10(a)));
  // log10 may land a hair below an exact power of ten.
  if (Pow10(c + 1) <= a) ++c;
  else if (Pow10(c) > a) --c;
  return c;
}

double RoundToSignificantDigits(double value, int s) {
  if (value == 0 || !std::isfinite(value) || s <= 0) return value;
  // e is how far the point moves so that s digits stand before it: 12345 with s = 3 has c = 4, so
  // e = -2.
  int e = s - 1 - DecimalExponent(value);
  double a = std::fabs(value);
  // For negative e the value is divided by a power of ten that is exact as a double, rather than
  // multiplied by an inexact 10^e: 12345 / 100 = 123.45, rounded to 123, times 100 gives 12300.
  double r = e >= 0 ? std::nearbyint(a * Pow10(e)) / Pow10(e) : std::nearbyint(a / Pow10(-e)) * Pow10(-e);
  return std::copysign(r, value);
}

std::string FormatSignificant(double value, int s, int m, std::string_view sep) {
  // FloatToStrF clamps this to 18 decimals.
  if (m < 0) m = 50;
  int decimals;
  if (s <= 0) {
    decimals = m;
  } else if (std::fabs(value) <= 1e-12) {
    value = 0;
    decimals = 0;
  } else {
    int c = DecimalExponent(value);
    value = RoundToSignificantDigits(value, s);
    // For 12.345 with s = 3: c = 1, the value rounds to 12.3 and gets 3 - 2 = 1 decimal.
    decimals = std::min(m, std::max(0, s - (c + 1)));
  }
  // Precision 12 lets up to 12 integer digits show in fixed notation before FloatToStrF switches
  // to general notation.
  return FloatToStrF(value, TFloatFormat::ffFixed, 12, decimals, sep);
}

std::string DisplayDecimalSeparator() { return QLocale().decimalPoint().toStdString(); }

}  // namespace kv
