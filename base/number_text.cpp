// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace kv {

// Every byte up to the blank counts as space, control characters included; the cast keeps UTF-8
// bytes from 0x80 up from reading as negative and being trimmed.
std::string_view TrimView(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

static char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Only A to Z are folded; other bytes, UTF-8 included, must match exactly.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

std::string UpperAscii(std::string_view s) {
  std::string r(s);
  for (auto& c : r)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return r;
}

// NaN and the infinities get fixed words; other values get 15 significant digits from to_chars,
// which leaves no trailing zeros, and only the exponent is rewritten.
std::string FloatToStr(double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  std::string s(buf, res.ptr);
  // to_chars writes "1e-05"; the program's files use "1E-5".
  if (auto e = s.find('e'); e != std::string::npos) {
    std::string mant = s.substr(0, e);
    std::string ex = s.substr(e + 1);
    bool neg = !ex.empty() && ex[0] == '-';
    if (!ex.empty() && (ex[0] == '-' || ex[0] == '+')) ex.erase(0, 1);
    while (ex.size() > 1 && ex[0] == '0') ex.erase(0, 1);
    s = mant + "E" + (neg ? "-" : "") + ex;
  }
  return s;
}

std::string FormatFixed(double v, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 30) decimals = 30;
  if (!std::isfinite(v)) return FloatToStr(v);
  // The largest double has 309 integer digits in fixed notation, so with sign, point and at most
  // 30 decimals it fits in 400 bytes.
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  if (res.ec != std::errc()) return FloatToStr(v);
  std::string s(buf, res.ptr);
  // Example: -0.001 with 2 decimals gives "-0.00", which holds only zeros and a point after the
  // sign, so it becomes "0.00".
  if (s.size() > 1 && s[0] == '-') {
    // "-0.0" reads oddly in files and grids.
    bool allZero = true;
    for (size_t i = 1; i < s.size(); ++i)
      if (s[i] != '0' && s[i] != '.') allZero = false;
    if (allZero) s.erase(0, 1);
  }
  return s;
}

std::optional<int64_t> ParseInt64(std::string_view text) {
  std::string_view t = TrimView(text);
  if (t.empty()) return std::nullopt;
  bool neg = false;
  // Only one sign is taken, because from_chars into an unsigned value accepts none: "--5" fails.
  if (t[0] == '+' || t[0] == '-') {
    neg = t[0] == '-';
    t.remove_prefix(1);
  }
  int base = 10;
  // A bare "0x" or "$" stays in base 10 and fails, because from_chars stops at the letter or
  // symbol.
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    t.remove_prefix(2);
  } else if (t.size() > 1 && t[0] == '$') {
    base = 16;
    t.remove_prefix(1);
  }
  if (t.empty()) return std::nullopt;
  uint64_t u = 0;
  auto res = std::from_chars(t.data(), t.data() + t.size(), u, base);
  if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return std::nullopt;
  if (neg) {
    // Magnitudes up to 2^63 pass; negating in unsigned arithmetic gives the lowest int64_t for
    // "-9223372036854775808".
    if (u > uint64_t(std::numeric_limits<int64_t>::max()) + 1) return std::nullopt;
    return static_cast<int64_t>(0 - u);
  }
  if (base == 16) return static_cast<int64_t>(u);  // "$FFFFFFFFFFFFFFFF" is -1 as in the old files
  if (u > uint64_t(std::numeric_limits<int64_t>::max())) return std::nullopt;
  return static_cast<int64_t>(u);
}

std::optional<int32_t> ParseInt32(std::string_view text) {
  auto v = ParseInt64(text);
  if (!v) return std::nullopt;
  std::string_view t = TrimView(text);
  // After a successful parse, x, X or $ can only be the hex prefix. Hex up to 0xFFFFFFFF is a bit
  // pattern: "$FFFFFFFF" reads as -1, while decimal 4294967295 is out of range.
  bool hex = t.find_first_of("xX$") != std::string_view::npos;
  if (hex && *v >= 0 && *v <= 0xFFFFFFFFLL) return static_cast<int32_t>(static_cast<uint32_t>(*v));
  if (*v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(*v);
}

std::optional<double> ParseDouble(std::string_view text) {
  std::string_view t = TrimView(text);
  if (t.empty()) return std::nullopt;
  if (t[0] == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  double d = 0;
  auto res = std::from_chars(t.data(), t.data() + t.size(), d, std::chars_format::general);
  // "1e400" ends here; "inf" and "nan", which from_chars reads, are refused by the finiteness
  // check below.
  if (res.ec == std::errc::result_out_of_range) return std::nullopt;
  if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return std::nullopt;
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

}  // namespace kv
