// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDate>
#include <QDateTime>
#include <QTime>

namespace kv {

// The day the day count starts: 1899-12-30.
inline QDate DayCountOrigin() { return QDate(1899, 12, 30); }

// Date-times as days since 1899-12-30 with the time as the fraction (the program's files
// keep them so). No time-zone conversion.
double DateTimeToDays(const QDateTime& t);
QDateTime DaysToDateTime(double days);
// Splits days into the date and the time of day (floor of the days, milliseconds rounded),
// without going through a local date-time that a daylight-saving gap could make invalid.
void SplitDays(double days, QDate& date, QTime& time);

}  // namespace kv
