// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <string_view>

// Number text for display: the notations of the numeric fields (general, exponent,
// fixed with a precision and a digit count) and the significant-digit rule of the unit
// families. Display text uses the user's decimal separator; files never use this.
namespace kv {

enum class TFloatFormat { ffGeneral, ffExponent, ffFixed };

// precision: significant digits kept (1..17); digits: decimals for fixed notation
// (0..18), least exponent digits for exponent notation (0..4), unused for general.
// Fixed notation falls back to general when the integer part has more digits than the
// precision.
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                        std::string_view decimalSeparator = ".");

// sign(v) × round(|v| × 10^(s−1−c)) × 10^(c−s+1) with c = floor(log10 |v|); halves to even.
double RoundToSignificantDigits(double value, int significantDigits);
// floor(log10 |v|), exact at powers of ten; v must not be 0.
int DecimalExponent(double value);

// The unit families' display rule: with s > 0 the value is rounded to s significant
// digits and shown with max(0, s − integer digits) decimals, at most m; with s ≤ 0
// exactly m decimals; m < 0 means no limit of its own. Values within 1e-12 of zero show
// as a plain "0".
std::string FormatSignificant(double value, int significantDigits, int maxDecimals,
                              std::string_view decimalSeparator);

// The user's decimal separator (from the default QLocale).
std::string DisplayDecimalSeparator();

}  // namespace kv
