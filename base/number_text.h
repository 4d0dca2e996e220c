// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Locale-independent number text for the program's own files: "." is always the
// decimal separator, whatever the user's locale says.
namespace kv {

// General form with up to 15 significant digits and no trailing zeros ("0.5", "12",
// "1E-5"): the form the program writes real numbers in.
std::string FloatToStr(double v);
// Fixed notation with exactly `decimals` digits after ".", rounded half away from zero
// as printf does.
std::string FormatFixed(double v, int decimals);

// Whole text (surrounding blanks allowed) as a number; nullopt when it is not one or is
// out of range. Integers accept decimal, "0x"/"$" hexadecimal and a leading sign.
std::optional<int64_t> ParseInt64(std::string_view text);
std::optional<int32_t> ParseInt32(std::string_view text);
std::optional<double> ParseDouble(std::string_view text);

std::string_view TrimView(std::string_view s);
std::string Trim(std::string_view s);
// ASCII case-insensitive comparison (keys, codes and section names are ASCII).
bool SameText(std::string_view a, std::string_view b);
std::string UpperAscii(std::string_view s);

}  // namespace kv
