// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/day_count.h"

#include <cmath>

namespace kv {

namespace {
const QDate kDayZero = DayCountOrigin();
}

// Before the origin the fraction is subtracted, so the sign covers the whole number: 1899-12-31
// 12:00 gives 1 + 0.5 = 1.5, and 1899-12-29 06:00 gives -1 - 0.25 = -1.25.
double DateTimeToDays(const QDateTime& t) {
  qint64 days = kDayZero.daysTo(t.date());
  double frac = t.time().msecsSinceStartOfDay() / 86400000.0;
  return days >= 0 ? double(days) + frac : double(days) - frac;
}

QDateTime DaysToDateTime(double days) {
  double whole = std::trunc(days);
  double frac = std::fabs(days - whole);
  qint64 ms = qint64(std::llround(frac * 86400000.0));
  // Rounding a fraction very close to 1 could give a full day of milliseconds, which is not a
  // valid time of day, so it is held at the last millisecond.
  if (ms >= 86400000) ms = 86399999;
  return QDateTime(kDayZero.addDays(qint64(whole)), QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::LocalTime);
}

void SplitDays(double days, QDate& date, QTime& time) {
  // Floor rather than trunc: -1.25 gives whole -2 and 64800000 ms, that is 1899-12-28 18:00.
  double whole = std::floor(days);
  qint64 ms = std::llround((days - whole) * 86400000.0);
  // A fraction that rounds up to a full day moves to 00:00 of the next day.
  if (ms >= 86400000) {
    whole += 1;
    ms -= 86400000;
  }
  date = kDayZero.addDays(qint64(whole));
  time = QTime::fromMSecsSinceStartOfDay(int(ms));
}

}  // namespace kv
