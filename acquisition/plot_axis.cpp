// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/plot_axis.h"

#include <QByteArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "acquisition/export_data_options.h"
#include "model/translate_qt.h"

namespace kv {

namespace {

// Lookup tables and numeric helpers behind the plot axes. Each enum value indexes the row of its
// table, so the tables must stay in enum order, and the name columns are the strings matched when
// reading settings. NiceScale rounds a value range to readable bounds and steps. UpdateTimeAxis
// picks fixed calendar-like steps from TimeAxisIncrement, falls back to NiceScale for spans under
// a minute, and stores its result in the caller's TTimeAxisState for the next call.
const char* const kYAxisKindNames[kYAxisKindCount] = {"yakIndividual", "yakIndividualOne", "yakCommon"};
const char* const kYAxisKindTexts[kYAxisKindCount] = {"Individual Y-axis, show all", "Individual Y-axis, show one",
                                                      "Common Y-axis"};

struct TWindowRow {
  const char* Name;
  const char* Text;
  double Seconds;
};
const TWindowRow kWindows[kTimeAxisWindowCount] = {
    {"taw1min", "1 min", 60},           {"taw5min", "5 min", 300},
    {"taw10min", "10 min", 600},        {"taw15min", "15 min", 900},
    {"taw20min", "20 min", 1200},       {"taw30min", "30 min", 1800},
    {"taw1hour", "1 hour", 3600},       {"taw2hour", "2 hours", 7200},
    {"taw3hour", "3 hours", 10800},     {"taw6hour", "6 hours", 21600},
    {"taw12hour", "12 hours", 43200},   {"taw1day", "1 day", 86400},
    {"taw2days", "2 days", 2 * 86400},  {"taw3days", "3 days", 3 * 86400},
    {"taw4days", "4 days", 4 * 86400},  {"taw5days", "5 days", 5 * 86400},
    {"taw7days", "7 days", 7 * 86400},  {"taw10days", "10 days", 10 * 86400},
    {"taw20days", "20 days", 20 * 86400}, {"taw30days", "30 days", 30 * 86400},
};

struct TFormatRow {
  const char* Name;
  const char* Label;
  const char* Cursor;
  double Resolution;  // seconds between two labels that read differently
};
const TFormatRow kFormats[kTimeAxisFormatCount] = {
    {"tafSec", "ss", "ss.z", 1},
    {"tafMinSec", "nn:ss", "nn:ss.z", 1},
    {"tafHourMin", "hh:nn", "hh:nn:ss", 60},
    {"tafHourMinSec", "hh:nn:ss", "hh:nn:ss", 1},
    {"tafDayHourMin", "dd hh:nn", "dd hh:nn:ss", 60},
    {"tafMonthDayHourMin", "dd/mm hh:nn", "dd/mm hh:nn:ss", 60},
    {"tafMonthDayHour", "dd/mm hh", "dd/mm hh:nn", 3600},
    {"tafYearMonthDay", "dd/mm/yy", "dd/mm/yy hh", 86400},
    {"tafYearMonthDayHour", "dd/mm/yy hh", "dd/mm/yy hh:nn", 3600},
};

// Compares in ASCII without regard to case, so "TAW1MIN" matches "taw1min". Strings of different
// length never match.
bool SameName(const std::string& a, const char* b) {
  const size_t n = std::char_traits<char>::length(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Returns the index of the first row whose chosen string column matches `name`, cast to the enum.
// `def` is returned when no row matches.
template <typename E, size_t N, typename Row>
E FromName(const std::string& name, const Row (&rows)[N], E def, const char* Row::*field) {
  for (size_t i = 0; i < N; ++i)
    if (SameName(name, rows[i].*field)) return static_cast<E>(i);
  return def;
}

// The leading digit + 1 (L) and the decimal exponent (E) of |v|: 37 -> 4, 1; 0.25 -> 3, -1.
void LeadAndExp(double v, int& lead, int& exp) {
  v = std::fabs(v);
  if (v == 0 || !std::isfinite(v)) {
    lead = 1;
    exp = 0;
    return;
  }
  // 18 significant digits, as the design rounds; scientific text "d.ddd...e±x".
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 17);
  lead = buf[0] - '0' + 1;
  const char* e = std::find(buf, res.ptr, 'e');
  int x = 0;
  std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), res.ptr, x);
  exp = x;
}

double Pow10(int e) { return std::pow(10.0, e); }

bool Near(double a, double b) { return std::fabs(a - b) <= 1e-10; }
// Equal within what a double resolves at that size.
bool SameDouble(double a, double b) {
  return a == b || std::fabs(a - b) <= 4 * std::numeric_limits<double>::epsilon() * std::max(std::fabs(a), std::fabs(b));
}

}  // namespace

QString YAxisKindText(TYAxisKind k) { return TrQ(kYAxisKindTexts[k]); }
const char* YAxisKindName(TYAxisKind k) { return kYAxisKindNames[k]; }
// Same lookup as FromName, over the plain name array.
TYAxisKind YAxisKindFromName(const std::string& name, TYAxisKind def) {
  for (int i = 0; i < kYAxisKindCount; ++i)
    if (SameName(name, kYAxisKindNames[i])) return static_cast<TYAxisKind>(i);
  return def;
}

QString TimeAxisWindowText(TTimeAxisWindow w) { return TrQ(kWindows[w].Text); }
const char* TimeAxisWindowName(TTimeAxisWindow w) { return kWindows[w].Name; }
TTimeAxisWindow TimeAxisWindowFromName(const std::string& name, TTimeAxisWindow def) {
  return FromName<TTimeAxisWindow>(name, kWindows, def, &TWindowRow::Name);
}
double TimeAxisWindowSeconds(TTimeAxisWindow w) { return kWindows[w].Seconds; }

const char* TimeAxisFormatName(TTimeAxisFormat f) { return kFormats[f].Name; }
TTimeAxisFormat TimeAxisFormatFromName(const std::string& name, TTimeAxisFormat def) {
  return FromName<TTimeAxisFormat>(name, kFormats, def, &TFormatRow::Name);
}
QString TimeAxisLabelPattern(TTimeAxisFormat f) { return QString::fromLatin1(kFormats[f].Label); }
QString TimeAxisCursorPattern(TTimeAxisFormat f) { return QString::fromLatin1(kFormats[f].Cursor); }
double TimeAxisLabelResolution(TTimeAxisFormat f) { return kFormats[f].Resolution; }

// Depends on the window enum being ordered by length: up to 10 min shows seconds, up to 6 hours
// shows hours and minutes, and longer windows add day and month.
TTimeAxisFormat AutoTimeAxisFormat(TTimeAxisWindow w) {
  if (w <= taw10min) return tafHourMinSec;
  if (w <= taw6hour) return tafHourMin;
  return tafMonthDayHourMin;
}

TNiceScale NiceScale(double dataMin, double dataMax, bool margin) {
  TNiceScale s;
  if (!std::isfinite(dataMin) || !std::isfinite(dataMax)) {
    s.Min = 0;
    s.Max = 1;
    s.Increment = 0.1;
    s.MinorTicks = 1;
    s.Decimals = 1;
    s.Increments = 10;
    return s;
  }
  if (dataMin > dataMax) std::swap(dataMin, dataMax);
  int l, e;
  // An empty range would give a zero span. Widening it below the value's leading digit keeps the
  // scale finite; for 5 the lead is 6 and the exponent 0, so dataMax becomes 5.09.
  if (dataMax - dataMin == 0) {
    LeadAndExp(dataMax, l, e);
    dataMax += Pow10(e - 1) - Pow10(e - 2);
  }
  double mn = dataMin, mx = dataMax;
  int lMin, eMin, lMax, eMax, lSpan, eSpan;
  LeadAndExp(mn, lMin, eMin);
  LeadAndExp(mx, lMax, eMax);
  LeadAndExp(mx - mn, lSpan, eSpan);
  bool roundMin;
  // Only the bound with the larger magnitude is rounded when the span is near its scale. Otherwise
  // the other bound is rounded. The unrounded bound is later fitted to the grid.
  if (std::fabs(mn) <= std::fabs(mx))
    roundMin = eSpan < eMax - 1;
  else
    roundMin = !(eSpan < eMin - 1);

  // Round the chosen bound outward at its own leading digit.
  if (roundMin) {
    if (mn >= 0)
      mn = (lMin - 1) * Pow10(eMin);
    else if (!Near(mn, -(lMin - 1) * Pow10(eMin)))
      mn = -lMin * Pow10(eMin);
  } else {
    if (mx >= 0) {
      if (!Near(mx, (lMax - 1) * Pow10(eMax))) mx = lMax * Pow10(eMax);
    } else {
      mx = -(lMax - 1) * Pow10(eMax);
    }
  }

  LeadAndExp(mx - mn, l, e);
  // A span that is exactly a leading digit times a power of ten, such as 40, would otherwise be
  // counted as the next digit up.
  if (Near(mx - mn, (l - 1) * Pow10(e))) --l;
  double factor;
  if (l <= 1) {
    factor = 1;
    s.MinorTicks = 1;
  } else if (l == 2) {
    factor = 2;
    s.MinorTicks = 3;
  } else if (l <= 6) {
    factor = 5;
    s.MinorTicks = 4;
  } else {
    factor = 10;
    s.MinorTicks = 3;
  }
  const double inc = factor * Pow10(e - 1);
  s.Increment = inc;
  // Decimals shown for the step: e 1 gives 0, and a span of 0.25 (e -1) gives 2.
  s.Decimals = e < 2 ? 1 - e : 0;

  // Bring the rounded bound back towards the data in whole increments (computed, not
  // stepped: a bound far from a narrow range would take millions of steps).
  if (roundMin) {
    if (mn + inc < dataMin) {
      // One increment short of the computed count, so the loops below only adjust the float error
      // by a step or two.
      double n = std::max(0.0, std::ceil((dataMin - mn) / inc) - 1);
      mn += n * inc;
      while (mn + inc < dataMin) mn += inc;
      while (mn > dataMin) mn -= inc;
    }
  } else {
    if (dataMax < mx - inc) {
      double n = std::max(0.0, std::ceil((mx - dataMax) / inc) - 1);
      mx -= n * inc;
      while (dataMax < mx - inc) mx -= inc;
      while (mx < dataMax) mx += inc;
    }
  }
  // A bound that lands exactly on a data bound is pushed out one increment, whatever the margin
  // flag says.
  if (SameDouble(mn, dataMin)) mn -= inc;
  if (SameDouble(mx, dataMax)) mx += inc;

  // The other bound goes onto the grid of the rounded one.
  double k;
  if (roundMin) {
    // The tolerances keep a max that is already on the grid from gaining an extra increment.
    k = std::max(0.0, std::ceil((mx - 1e-10 - mn) / inc - 1e-9));
    mx = mn + k * inc;
  } else {
    k = std::floor((mx - mn - 1e-10) / inc + 1e-9) + 1;
    // Without this, rounding could leave a whole spare increment below mn.
    if ((mx - (k - 1) * inc) < mn + 1e-10) k -= 1;  // floating-point guard
    mn = mx - k * inc;
  }
  s.Increments = int(k);
  // With the margin on, a bound that still touches the data after fitting gets one more increment,
  // and the count follows it.
  if (margin) {
    if (Near(mn, dataMin)) {
      mn -= inc;
      ++s.Increments;
    }
    if (Near(mx, dataMax)) {
      mx += inc;
      ++s.Increments;
    }
  }
  // Removes float residue such as 1e-15 so that labels read 0.
  if (Near(mn, 0)) mn = 0;
  if (Near(mx, 0)) mx = 0;
  s.Min = mn;
  s.Max = mx;
  return s;
}

void TimeAxisIncrement(double span, double& increment, int& minorTicks) {
  // The 1e-6 keeps spans like 3599.9999999 counting as a full hour. The span is split into whole
  // days, hours, minutes and seconds of the remainder.
  const long long total = static_cast<long long>(std::floor(span + 1e-6));
  const long long days = total / 86400;
  const int hours = int(total % 86400 / 3600);
  const int minutes = int(total % 3600 / 60);
  const int seconds = int(total % 60);
  increment = 0;
  minorTicks = 0;
  // From 3 days up, the step is a nice scale in whole days. For 10 days that is 1 day with 1 minor
  // tick.
  if (days >= 3) {
    TNiceScale n = NiceScale(0, double(days), false);
    increment = n.Increment * 86400;
    minorTicks = n.MinorTicks;
  } else if (days == 2) {
    if (hours == 0) {
      increment = 4 * 3600.0;
      minorTicks = 3;
    } else if (hours <= 12) {
      increment = 6 * 3600.0;
      minorTicks = 2;
    } else {
      increment = 8 * 3600.0;
      minorTicks = 3;
    }
  } else if (days == 1) {
    // For 1 day plus more than 5 hours the step is 4 hours, otherwise 2.
    increment = (hours > 5 ? 4 : 2) * 3600.0;
    minorTicks = 3;
  } else if (hours >= 10) {
    increment = 3600;
    minorTicks = 1;
  } else if (hours >= 3) {
    increment = 1800;
    minorTicks = 1;
  } else if (hours == 2) {
    increment = minutes > 30 ? 1200 : 900;
    minorTicks = minutes > 30 ? 1 : 2;
  } else if (hours == 1) {
    // A span of 1 h 30 min gets 10-minute steps with 1 minor tick. From 1 h 41 min it gets 15
    // minutes with 2.
    increment = minutes > 40 ? 900 : 600;
    minorTicks = minutes > 40 ? 2 : 1;
  } else if (minutes >= 21) {
    increment = 300;
    minorTicks = 4;
  } else if (minutes >= 11) {
    increment = 120;
    minorTicks = 1;
  } else if (minutes >= 4) {
    increment = 60;
    minorTicks = 1;
  } else if (minutes == 3) {
    increment = 30;
    minorTicks = 1;
  } else if (minutes == 2) {
    increment = seconds > 30 ? 20 : 15;
    minorTicks = seconds > 30 ? 1 : 2;
  } else if (minutes == 1) {
    increment = 15;
    minorTicks = 2;
  }
}

TTimeAxisRange UpdateTimeAxis(double first, double last, double window, TTimeAxisState& state) {
  TTimeAxisRange r;
  double mn, mx;
  // Once in window mode the range is always the last `window` seconds, even if the data have
  // shrunk back below the window.
  if (state.WindowMode) {
    mn = last - window;
    mx = last;
  } else {
    mn = first;
    mx = last;
    // The axis slides once the data outgrow the window.
    if (window < last - first) {
      mn = last - window;
      state.WindowMode = true;
    }
  }
  TimeAxisIncrement(mx - mn, r.Increment, r.MinorTicks);
  if (r.Increment <= 0) {
    // Under a minute: a nice scale of the seconds from the start of the range.
    TNiceScale n = NiceScale(0, mx - mn, false);
    r.Increment = n.Increment;
    r.MinorTicks = n.MinorTicks;
    r.Min = mn + n.Min;
    r.Max = mn + n.Max;
  } else {
    // Multiples of the increment counted from the origin, so ticks sit on whole local times.
    r.Min = std::floor(mn / r.Increment + 1e-9) * r.Increment;
    r.Max = std::ceil(mx / r.Increment - 1e-9) * r.Increment;
    // Keeps at least one increment when both ends round to the same multiple.
    if (r.Max <= r.Min) r.Max = r.Min + r.Increment;
  }
  // The stored and returned minimum lies 1 ms below the grid value.
  r.Min -= 0.001;
  state.XMinOnAxis = r.Min;
  state.XMaxOnAxis = r.Max;
  return r;
}

QString AxisSecondsText(double secs, const QString& pattern) {
  // The seconds are turned back into days and formatted with no time zone, the same way
  // DaysToAxisSeconds produced them.
  return FormatDateTimePattern(pattern, AxisSecondsToDays(secs));
}

}  // namespace kv
