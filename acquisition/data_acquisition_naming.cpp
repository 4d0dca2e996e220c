// SPDX-License-Identifier: GPL-3.0-or-later
// How the recording names its files: date texts, roll-over times and the names of the
// description and sample files.
#include "acquisition/data_acquisition_device.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include "base/number_text.h"
#include "base/translate.h"
#include "model/day_count.h"
#include "model/translate_qt.h"

namespace kv {

namespace {

// Pads to two digits with zeros, so 7 gives "07"; a value of 100 or more keeps all of its digits.
QString TwoDigits(int i) { return QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')); }

// The date and the minutes of the day of a time stamp.
void SplitDays(double days, QDate& date, int& minutes) {
  QTime time;
  kv::SplitDays(days, date, time);
  // Seconds are truncated, not rounded: 13:45:59 gives 825 minutes.
  minutes = time.msecsSinceStartOfDay() / 60000;
}

}  // namespace

QString NewFileEveryText(TNewFileEvery e) {
  switch (e) {
    case nfeNever: return TrQ("Never");
    case nfeDay: return TrQ("Every day at approximately 00:00");
    case nfeWeek: return TrQ("Every Monday at approximately 00:00");
  }
  return {};
}

// These names are what the settings and description files store; a value outside the three falls
// back to "nfeDay".
const char* NewFileEveryName(TNewFileEvery e) {
  switch (e) {
    case nfeNever: return "nfeNever";
    case nfeDay: return "nfeDay";
    case nfeWeek: return "nfeWeek";
  }
  return "nfeDay";
}

// The name is trimmed before it is matched; an empty or unknown name returns def unchanged.
TNewFileEvery NewFileEveryFromName(const std::string& name, TNewFileEvery def) {
  for (TNewFileEvery e : {nfeNever, nfeDay, nfeWeek})
    if (SameText(Trim(name), NewFileEveryName(e))) return e;
  return def;
}

QString DaysToFileDateTime(double days) {
  QDate d;
  int m;
  SplitDays(days, d, m);
  // The minutes are split into hours and minutes: 545 minutes give "09_05" after the date and a
  // space.
  return d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + TwoDigits(m / 60) + QLatin1Char('_') +
         TwoDigits(m % 60);
}

QString DaysToFileDate(double days) {
  QDate d;
  int m;
  SplitDays(days, d, m);
  return d.toString(QStringLiteral("yyyy-MM-dd"));
}

int DayOfTheWeek(double days) {
  // 1899-12-30 was a Saturday.
  qint64 d = qint64(std::floor(days));
  // Day 0 is a Saturday: d = 0 gives (5 % 7 + 7) % 7 + 1 = 6, so Monday is 1 and Sunday is 7; the
  // added 7 keeps negative days in range, and d = -6 gives 7, a Sunday.
  return int(((d + 5) % 7 + 7) % 7) + 1;
}

double NowAsDays() { return DateTimeToDays(QDateTime::currentDateTime()); }

// With nfeNever neither field is touched.
void TDataAcquisitionDeviceList::NextFileTime() {
  if (FNewFileEvery == nfeDay) {
    // FDNextFileTime holds the interval in days; the next roll-over is the following midnight.
    FDNextFileTime = 1;
    FNextFileTime = std::floor(FCurTime) + 1;
  } else if (FNewFileEvery == nfeWeek) {
    FDNextFileTime = 7;
    // Monday of the current week plus seven days: at day 100.4 with weekday 3, this gives 100 - 3
    // + 1 + 7 = 105, the next Monday.
    FNextFileTime = std::floor(FCurTime) - DayOfTheWeek(FCurTime) + 1 + 7;
  }
}

// The name holds the start as date and time but the end as a date only.
QString TDataAcquisitionDeviceList::RollOverBaseName(double from) const {
  return FProjectName + QStringLiteral(". From ") + DaysToFileDateTime(from) + QStringLiteral(" To ") +
         DaysToFileDate(FNextFileTime);
}

void TDataAcquisitionDeviceList::NameFiles(const QString& fileName) {
  if (FAutoStoreData) {
    FCurTime = FNow();
    // An empty folder leaves the path empty, so the file names stay relative.
    FFilePath = FAutoStoreFolder.isEmpty() ? QString() : QDir::fromNativeSeparators(FAutoStoreFolder);
    if (!FFilePath.isEmpty() && !FFilePath.endsWith(QLatin1Char('/'))) FFilePath += QLatin1Char('/');
    if (FNewFileEvery != nfeNever) {
      // NextFileTime must run first, because the base name takes its end date from FNextFileTime.
      NextFileTime();
      FBaseFileName = RollOverBaseName(FCurTime);
    } else {
      const QString dt = DaysToFileDateTime(FCurTime);
      // dt is "yyyy-MM-dd HH_mm": left(10) takes the date and mid(11) takes the time, which gives
      // "Project. date. HH_mm".
      FBaseFileName = FProjectName + QStringLiteral(". ") + dt.left(10) + QStringLiteral(". ") + dt.mid(11);
    }
    FFileName = FFilePath + FBaseFileName + QStringLiteral(".kvacq");
  } else {
    FCurTime = FNow();
    FFileName = fileName;
    QFileInfo fi(fileName);
    // A bare name reports the path "." and gets no prefix, while a name that starts with "./"
    // keeps it.
    FFilePath = fi.path() == QStringLiteral(".") && !fileName.startsWith(QStringLiteral("./"))
                    ? QString()
                    : fi.path() + QLatin1Char('/');
    // completeBaseName drops only the last suffix, so the sample files share the rest of the name.
    FBaseFileName = fi.completeBaseName();
    // A file the user named never rolls over.
    FNewFileEvery = nfeNever;
  }
}

QString TDataAcquisitionDeviceList::SampleFileName(int i) const {
  // The index is zero-padded, so sample 3 becomes "Base. 03.kvsmp" next to the description file.
  return FFilePath + FBaseFileName + QStringLiteral(". ") + TwoDigits(i) + QStringLiteral(".kvsmp");
}

}  // namespace kv
