// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/workspace/workspace_texts.h"

#include <QLocale>

#include <cmath>

#include "model/device_info.h"
#include "model/translate_qt.h"

namespace kv {

QString WorkspaceDateTimeText(double days) {
  // Days are converted with DaysToDateTime. The date follows the current locale's short format and
  // the time is always 24-hour with seconds.
  const QDateTime t = DaysToDateTime(days);
  const QLocale loc;
  return loc.toString(t.date(), QLocale::ShortFormat) + QLatin1Char(' ') + t.time().toString(QStringLiteral("HH:mm:ss"));
}

QString StartStatusText(double startDays) { return TrQ("Acquisiton started") + QLatin1Char(' ') + WorkspaceDateTimeText(startDays); }

namespace {
// Fills the "%s" of a translated text in order (translations keep the C-style markers).
QString FillS(QString t, const QStringList& args) {
  int from = 0;
  for (const QString& a : args) {
    const int at = t.indexOf(QLatin1String("%s"), from);
    if (at < 0) break;
    t.replace(at, 2, a);
    from = at + int(a.size());
  }
  return t;
}
}  // namespace

QString SampleIntervalText(double seconds) {
  // Negative values and NaN (for which the comparison is false) become 0.
  if (!(seconds >= 0)) seconds = 0;
  // Rounded to milliseconds. For example, 3725.4 s gives 3725400 ms, so h=1, m=2, s=5 and the
  // hours form is used.
  const qint64 ms = qint64(std::llround(seconds * 1000.0));
  const qint64 h = ms / 3600000, m = (ms / 60000) % 60, s = (ms / 1000) % 60;
  if (h > 0)
    return FillS(TrQ("%s hours %s minutes %s seconds"), {QString::number(h), QString::number(m), QString::number(s)});
  if (m > 0) return FillS(TrQ("%s minutes %s seconds"), {QString::number(m), QString::number(s)});
  // Under a minute, seconds are shown with two decimals in the locale's format, e.g. 7.5 s gives
  // "7.50" with a locale decimal separator.
  return FillS(TrQ("%s seconds"), {QLocale().toString(double(ms % 60000) / 1000.0, 'f', 2)});
}

QString SampleStatusText(const QString& startText, double sampleDays, double intervalSeconds) {
  return startText + QStringLiteral(". ") +
         FillS(TrQ("Last sample at %s. Sample time: %s"),
               {WorkspaceDateTimeText(sampleDays), SampleIntervalText(intervalSeconds)});
}

QString ValueChangedNote(double days, const TDataAcquisitionItem* curve, float newValue, float oldValue) {
  QString oldText, newText;
  // A curve with a device item converts both values from the display unit and formats them with
  // their unit. Otherwise the curve's decimal count is used without a unit.
  if (const TModbusItem* m = curve->FModbusItem) {
    oldText = m->DisplayValueStrUnit(m->FromDisplayUnit(oldValue));
    newText = m->DisplayValueStrUnit(m->FromDisplayUnit(newValue));
  } else {
    oldText = QString::fromStdString(FixedPrec7Text(oldValue, curve->NumDecimals()));
    newText = QString::fromStdString(FixedPrec7Text(newValue, curve->NumDecimals()));
  }
  return WorkspaceDateTimeText(days) + QStringLiteral(": ") + curve->Title() + QLatin1Char(' ') + TrQ("changed from") +
         QLatin1Char(' ') + oldText + QLatin1Char(' ') + TrQ("to") + QLatin1Char(' ') + newText;
}

QString AddDateNote(double days) { return WorkspaceDateTimeText(days) + QStringLiteral(": "); }

QStringList UndoClearLines(const QStringList& kept) {
  // The restored lines are framed by rows of 90 asterisks and translated start and end markers.
  const QString stars(90, QLatin1Char('*'));
  QStringList out{stars, TrQ("Start of lines from before last Clear"), stars};
  out += kept;
  out << stars << TrQ("End of lines from before last Clear") << stars;
  return out;
}

QString ExportCustomFormatOrDefault(const QString& format) {
  // An empty or blank format gets the default. Any other format is returned untrimmed.
  return format.trimmed().isEmpty() ? QStringLiteral("yyyy/mm/dd hh:nn:ss") : format;
}

QChar ExportOtherDelimiterOrDefault(const QString& text) {
  // Empty text falls back to the system list separator; otherwise only the first character is
  // used.
  return text.isEmpty() ? SystemListSeparator() : text.at(0);
}

// Equal times are rejected as well as reversed ones.
bool ExportRangeValid(double fromDays, double toDays) { return fromDays < toDays; }

}  // namespace kv
