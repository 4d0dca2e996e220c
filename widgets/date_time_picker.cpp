// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/date_time_picker.h"

#include <QLocale>

namespace kv {

TDateTimePicker::TDateTimePicker(QWidget* parent, TKind kind) : QDateTimeEdit(parent) {
  const QLocale loc;
  switch (kind) {
    case dkDate:
      setDisplayFormat(loc.dateFormat(QLocale::ShortFormat));
      break;
    case dkTime:
      // The long time format keeps the seconds; removing " t" drops the time zone, so "HH:mm:ss t"
      // becomes "HH:mm:ss".
      setDisplayFormat(loc.timeFormat(QLocale::LongFormat).remove(QStringLiteral(" t")).trimmed());
      break;
    default:
      setDisplayFormat(loc.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') +
                       loc.timeFormat(QLocale::LongFormat).remove(QStringLiteral(" t")).trimmed());
      break;
  }
  // Only the kinds that include a date get the calendar drop-down.
  setCalendarPopup(kind != dkTime);
  setDateTime(QDateTime::currentDateTime());
}

void TDateTimePicker::SetRange(const QDateTime& from, const QDateTime& to) { setDateTimeRange(from, to); }

}  // namespace kv
