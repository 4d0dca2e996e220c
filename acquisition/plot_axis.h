// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

#include <cstdint>
#include <string>

namespace kv {

// Y-axis layouts of a plot.
enum TYAxisKind { yakIndividual, yakIndividualOne, yakCommon };
constexpr int kYAxisKindCount = 3;
// "Individual Y-axis, show all", "Individual Y-axis, show one", "Common Y-axis".
QString YAxisKindText(TYAxisKind k);
const char* YAxisKindName(TYAxisKind k);
TYAxisKind YAxisKindFromName(const std::string& name, TYAxisKind def);

// The visible time window of a plot.
enum TTimeAxisWindow {
  taw1min, taw5min, taw10min, taw15min, taw20min, taw30min, taw1hour, taw2hour, taw3hour, taw6hour,
  taw12hour, taw1day, taw2days, taw3days, taw4days, taw5days, taw7days, taw10days, taw20days, taw30days
};
constexpr int kTimeAxisWindowCount = 20;
QString TimeAxisWindowText(TTimeAxisWindow w);  // "1 min", "2 hours", ...
const char* TimeAxisWindowName(TTimeAxisWindow w);
TTimeAxisWindow TimeAxisWindowFromName(const std::string& name, TTimeAxisWindow def);
double TimeAxisWindowSeconds(TTimeAxisWindow w);

// Label formats of the time axis: a pattern for the labels and one for the cursor read-out,
// both in the FormatDateTimePattern language.
enum TTimeAxisFormat {
  tafSec, tafMinSec, tafHourMin, tafHourMinSec, tafDayHourMin, tafMonthDayHourMin, tafMonthDayHour,
  tafYearMonthDay, tafYearMonthDayHour
};
constexpr int kTimeAxisFormatCount = 9;
const char* TimeAxisFormatName(TTimeAxisFormat f);
TTimeAxisFormat TimeAxisFormatFromName(const std::string& name, TTimeAxisFormat def);
QString TimeAxisLabelPattern(TTimeAxisFormat f);
QString TimeAxisCursorPattern(TTimeAxisFormat f);
// The smallest step in seconds at which neighbouring labels of a format read differently
// (1 s for formats with seconds, 60 s for hours and minutes, ...).
double TimeAxisLabelResolution(TTimeAxisFormat f);
// The label format the automatic choice takes for a window.
TTimeAxisFormat AutoTimeAxisFormat(TTimeAxisWindow w);

// A nice axis over a data range.
struct TNiceScale {
  double Min = 0;
  double Max = 0;
  double Increment = 1;
  int MinorTicks = 0;
  int Decimals = 0;
  int Increments = 0;  // whole increments between Min and Max
};
// Rounds [dataMin, dataMax] outward to readable bounds and picks the increment; with the
// margin on (Y axes) no bound stays on a data bound.
TNiceScale NiceScale(double dataMin, double dataMax, bool margin = true);

// The time axis range in seconds (local days * 86400, see DaysToAxisSeconds).
struct TTimeAxisRange {
  double Min = 0;
  double Max = 0;
  double Increment = 1;
  int MinorTicks = 0;
};
// State the time axis keeps between updates.
struct TTimeAxisState {
  bool WindowMode = false;
  double XMinOnAxis = 0;  // seconds
  double XMaxOnAxis = 0;
};
// The range for data from `first` to `last` seconds with a window of `window` seconds;
// switches the state to window mode once the data outgrow the window, after which the
// axis slides with the data. Stores the new range in the state.
TTimeAxisRange UpdateTimeAxis(double first, double last, double window, TTimeAxisState& state);
// Increment and minor ticks for a span of seconds (under a minute: 0, the caller uses
// the nice scale).
void TimeAxisIncrement(double span, double& increment, int& minorTicks);

// The time axis counts local wall-clock seconds: days since 1899-12-30 (local time, as the
// sample files keep them) times 86400. Kept free of any time zone, so that tick labels never
// shift by the zone offset or a daylight-saving change.
inline double DaysToAxisSeconds(double days) { return days * 86400.0; }
inline double AxisSecondsToDays(double secs) { return secs / 86400.0; }
// The tick label for an axis value with a FormatDateTimePattern pattern.
QString AxisSecondsText(double secs, const QString& pattern);

}  // namespace kv
