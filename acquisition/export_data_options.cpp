// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/export_data_options.h"
#include "model/translate_qt.h"

#include <QDate>
#include <QLocale>
#include <QSaveFile>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "acquisition/data_acquisition_device.h"
#include "acquisition/data_acquisition_item.h"
#include "base/atomic_file.h"
#include "base/number_text.h"
#include "base/translate.h"
#include "model/day_count.h"

namespace kv {

namespace {

const QDate kDayZero(1899, 12, 30);

template <typename E, size_t N>
const char* EnumName(E e, const char* const (&names)[N]) {
  return size_t(e) < N ? names[size_t(e)] : names[0];
}

template <typename E, size_t N>
void ReadEnum(const TIniFile& ini, const char* key, E& value, const char* const (&names)[N]) {
  const std::string text = Trim(ini.ReadString("ExportDataOptions", key, ""));
  if (text.empty()) return;
  for (size_t i = 0; i < N; ++i)
    if (SameText(text, names[i])) {
      value = E(i);
      return;
    }
  value = E(0);  // an unknown name falls back to the default
}

const char* const kTimeFormatNames[] = {"etfDefault", "etfSample", "etfSeconds", "etfCustom"};
const char* const kDelimiterNames[] = {"ecdSemicolon", "ecdComma", "ecdTab", "ecdSpace", "ecdCustom"};
const char* const kRangeNames[] = {"erAll", "erCustom"};


QString DefaultDateFormat() { return QLocale::system().dateFormat(QLocale::ShortFormat); }

void AppendNumber(std::string& out, int v, int width) {
  char b[8];
  int n = 0;
  do {
    b[n++] = char('0' + v % 10);
    v /= 10;
  } while (v && n < 8);
  while (n < width) b[n++] = '0';
  while (n) out += b[--n];
}

// The user's short date and long time, rendered quickly: the date text is made once per
// day, and the time format is taken apart once and then filled in per row (a locale
// formatting call per row would dominate the export of a long recording).
class TDefaultTimeText {
 public:
  TDefaultTimeText() {
    const QLocale loc = QLocale::system();
    FAm = loc.amText().toStdString();
    FPm = loc.pmText().toStdString();
    const QString f = loc.timeFormat(QLocale::LongFormat);
    const int n = int(f.size());
    for (int i = 0; i < n;) {
      const QChar c = f.at(i);
      int run = 1;
      while (i + run < n && f.at(i + run) == c) ++run;
      if (c == QLatin1Char('\'')) {
        int end = int(f.indexOf(QLatin1Char('\''), i + 1));
        if (end < 0) end = n;
        FTokens.push_back({'\'', 0, f.mid(i + 1, end - i - 1).toStdString()});
        i = end + 1;
        continue;
      }
      const char a = c.unicode() < 128 ? char(c.unicode()) : 0;
      if (a == 'H' || a == 'h' || a == 'm' || a == 's' || a == 'z') {
        FTokens.push_back({a, run, {}});
      } else if (a == 'A' || a == 'a') {
        FTwelve = true;
        FTokens.push_back({'A', run, {}});
        if (i + 1 < n && (f.at(i + 1) == QLatin1Char('P') || f.at(i + 1) == QLatin1Char('p'))) ++run;
      } else if (a == 't') {
        // The time zone: the recording does not keep one.
      } else {
        FTokens.push_back({'\'', 0, f.mid(i, run).toStdString()});
      }
      i += run;
    }
    // Trailing blanks left by the time zone.
    while (!FTokens.empty() && FTokens.back().Kind == '\'' && Trim(FTokens.back().Text).empty()) FTokens.pop_back();
  }

  void Append(std::string& out, double days) {
    double whole = std::floor(days);
    qint64 ms = std::llround((days - whole) * 86400000.0);
    if (ms >= 86400000) {
      whole += 1;
      ms -= 86400000;
    }
    if (whole != FDay || FDate.empty()) {
      FDay = whole;
      FDate = QLocale::system().toString(kDayZero.addDays(qint64(whole)), DefaultDateFormat()).toStdString();
    }
    out += FDate;
    out += ' ';
    const int msec = int(ms % 1000), sec = int(ms / 1000 % 60), min = int(ms / 60000 % 60), hour = int(ms / 3600000);
    for (const Token& t : FTokens) {
      switch (t.Kind) {
        case 'H': AppendNumber(out, hour, t.Run >= 2 ? 2 : 1); break;
        case 'h': {
          int h = FTwelve ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
          AppendNumber(out, h, t.Run >= 2 ? 2 : 1);
          break;
        }
        case 'm': AppendNumber(out, min, t.Run >= 2 ? 2 : 1); break;
        case 's': AppendNumber(out, sec, t.Run >= 2 ? 2 : 1); break;
        case 'z': AppendNumber(out, msec, t.Run >= 3 ? 3 : 1); break;
        case 'A': out += hour < 12 ? FAm : FPm; break;
        default: out += t.Text;
      }
    }
  }

 private:
  struct Token {
    char Kind;
    int Run;
    std::string Text;
  };
  std::vector<Token> FTokens;
  std::string FAm, FPm, FDate;
  double FDay = 0;
  bool FTwelve = false;
};

}  // namespace

QChar SystemListSeparator() {
  return QLocale::system().decimalPoint() == QStringLiteral(",") ? QLatin1Char(';') : QLatin1Char(',');
}

TExportDataOptions::TExportDataOptions() : CustomDelim(SystemListSeparator()) {}

void TExportDataOptions::WriteToIni(TIniFile& ini) const {
  const char* s = "ExportDataOptions";
  ini.WriteString(s, "TimeFormat", EnumName(TimeFormat, kTimeFormatNames));
  ini.WriteString(s, "ColDelimiter", EnumName(ColDelimiter, kDelimiterNames));
  ini.WriteString(s, "Range", EnumName(Range, kRangeNames));
  ini.WriteString(s, "CustomFormat", CustomFormat.toStdString());
  ini.WriteString(s, "CustomDelim", QString(CustomDelim).toStdString());
}

void TExportDataOptions::ReadFromIni(const TIniFile& ini) {
  const char* s = "ExportDataOptions";
  ReadEnum(ini, "TimeFormat", TimeFormat, kTimeFormatNames);
  ReadEnum(ini, "ColDelimiter", ColDelimiter, kDelimiterNames);
  ReadEnum(ini, "Range", Range, kRangeNames);
  CustomFormat = QString::fromStdString(ini.ReadString(s, "CustomFormat", CustomFormat.toStdString()));
  const QString d = QString::fromStdString(ini.ReadString(s, "CustomDelim", ""));
  if (!d.isEmpty()) CustomDelim = d.at(0);
}

QChar TExportDataOptions::Delimiter() const {
  switch (ColDelimiter) {
    case ecdSemicolon: return QLatin1Char(';');
    case ecdComma: return QLatin1Char(',');
    case ecdTab: return QLatin1Char('\t');
    case ecdSpace: return QLatin1Char(' ');
    case ecdCustom: return CustomDelim;
  }
  return QLatin1Char(';');
}

QString TExportDataOptions::DateTimeValue(double t) {
  switch (TimeFormat) {
    case etfDefault: {
      std::string s;
      TDefaultTimeText().Append(s, t);
      return QString::fromStdString(s);
    }
    case etfSample: return QString::number(NumSamples++);
    case etfSeconds: return QString::number(qint64(std::floor(std::fabs(t - FromDateTime) * 86400.0 + 1e-6)));
    case etfCustom: return FormatDateTimePattern(CustomFormat, t);
  }
  return {};
}

QString FormatDateTimePattern(const QString& pattern, double days) {
  QDate date;
  QTime time;
  SplitDays(days, date, time);
  const QLocale loc = QLocale::system();
  QString out;
  const int n = int(pattern.size());
  bool lastWasHour = false;
  auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  for (int i = 0; i < n;) {
    const QChar c = pattern.at(i);
    const QChar lc = c.toLower();
    int run = 1;
    while (i + run < n && pattern.at(i + run).toLower() == lc) ++run;
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      int end = int(pattern.indexOf(c, i + 1));
      if (end < 0) end = n;
      out += pattern.mid(i + 1, end - i - 1);
      i = end + 1;
      continue;
    }
    if (pattern.mid(i, 5).compare(QStringLiteral("am/pm"), Qt::CaseInsensitive) == 0) {
      out += time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
      i += 5;
      continue;
    }
    bool twelve = pattern.indexOf(QStringLiteral("am/pm"), 0, Qt::CaseInsensitive) >= 0;
    if (lc == QLatin1Char('y')) {
      out += run <= 2 ? two(date.year() % 100) : QString::number(date.year());
      lastWasHour = false;
    } else if (lc == QLatin1Char('m')) {
      if (lastWasHour && run <= 2) {
        out += run == 1 ? QString::number(time.minute()) : two(time.minute());
      } else if (run >= 4) {
        out += loc.monthName(date.month(), QLocale::LongFormat);
      } else if (run == 3) {
        out += loc.monthName(date.month(), QLocale::ShortFormat);
      } else {
        out += run == 1 ? QString::number(date.month()) : two(date.month());
      }
      lastWasHour = false;
    } else if (lc == QLatin1Char('d')) {
      if (run >= 4)
        out += loc.dayName(date.dayOfWeek(), QLocale::LongFormat);
      else if (run == 3)
        out += loc.dayName(date.dayOfWeek(), QLocale::ShortFormat);
      else
        out += run == 1 ? QString::number(date.day()) : two(date.day());
      lastWasHour = false;
    } else if (lc == QLatin1Char('h')) {
      int h = time.hour();
      if (twelve) h = h % 12 == 0 ? 12 : h % 12;
      out += run == 1 ? QString::number(h) : two(h);
      lastWasHour = true;
    } else if (lc == QLatin1Char('n')) {
      out += run == 1 ? QString::number(time.minute()) : two(time.minute());
      lastWasHour = false;
    } else if (lc == QLatin1Char('s')) {
      out += run == 1 ? QString::number(time.second()) : two(time.second());
      lastWasHour = false;
    } else if (lc == QLatin1Char('z')) {
      out += run >= 3 ? QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0')) : QString::number(time.msec());
      lastWasHour = false;
    } else {
      out += pattern.mid(i, run);
    }
    i += run;
  }
  return out;
}

bool IsExportableTime(double days) {
  // 0001-01-01 and the day after 9999-12-31, in days since 1899-12-30.
  return std::isfinite(days) && days >= -693593.0 && days < 2958466.0;
}

bool RecordingSpan(const TDataAcquisitionDeviceList& list, double& from, double& to) {
  bool any = false;
  for (int i = 0; i < list.Count(); ++i) {
    const TDeviceSamples& s = list.Items(i)->Samples();
    size_t a = 0, b = s.Count();
    while (a < b && !IsExportableTime(s.Time(a))) ++a;
    while (b > a && !IsExportableTime(s.Time(b - 1))) --b;
    if (a == b) continue;
    from = any ? std::min(from, s.Time(a)) : s.Time(a);
    to = any ? std::max(to, s.Time(b - 1)) : s.Time(b - 1);
    any = true;
  }
  return any;
}

namespace {

// Puts the field that starts at `start` in double quotes, its quotes doubled, when it
// holds the delimiter, a quote or a line break, so that it stays one cell.
// The field in double quotes with its quotes doubled, or nothing when it needs none.
std::optional<std::string> QuotedField(std::string_view field, const std::string& delim) {
  if (delim == "\"") return std::nullopt;  // nothing can be quoted then
  if (field.find(delim) == std::string_view::npos && field.find_first_of("\"\r\n") == std::string_view::npos)
    return std::nullopt;
  std::string quoted = "\"";
  for (char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

void QuoteTail(std::string& buf, size_t start, const std::string& delim) {
  if (std::optional<std::string> quoted = QuotedField(std::string_view(buf.data() + start, buf.size() - start), delim)) {
    buf.resize(start);
    buf += *quoted;
  }
}

}  // namespace

bool ExportDataToText(const TDataAcquisitionDeviceList& list, TExportDataOptions& options, const QString& fileName,
                      QString* error, size_t* skippedRows) {
  auto fail = [&](const QString& e) {
    if (error) *error = e;
    return false;
  };
  if (skippedRows) *skippedRows = 0;
  const TDataAcquisitionDevice* timeDevice = nullptr;
  for (int i = list.Count() - 1; i >= 0 && !timeDevice; --i)
    if (list.Items(i)->Count() > 0) timeDevice = list.Items(i);
  if (!timeDevice || timeDevice->Samples().Count() == 0) return fail(TrQ("No data to export found."));
  const TDeviceSamples& times = timeDevice->Samples();
  // Found by walking the rows rather than by bisection: a damaged file's times (NaN,
  // absurd values) or a clock set back break the order that a bisection relies on.
  const size_t n = times.Count();
  size_t first = 0;
  while (first < n && !(IsExportableTime(times.Time(first)) && times.Time(first) >= options.FromDateTime)) ++first;
  size_t last = first;
  while (last < n && !(IsExportableTime(times.Time(last)) && times.Time(last) >= options.ToDateTime)) ++last;
  // A range that ends after the recording takes the rows up to its end.
  if (last >= n && first < n) last = n - 1;
  if (last >= n || first >= last)
    return fail(TrQ("Specified time range does not contain any data."));
  options.InitSamples();

  std::string why;
  if (!CheckRegularOrMissing(fileName.toStdString(), &why)) return fail(QString::fromStdString(why));
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
  const std::string delim = QString(options.Delimiter()).toStdString();
  const QString dp = QLocale::system().decimalPoint();
  const char decimalPoint = dp.size() == 1 && dp.at(0).unicode() < 128 ? char(dp.at(0).unicode()) : '.';

  // The header as text first; then the rows are written straight into a block of memory
  // through a pointer and the block goes to the file once it holds about 1 MB. Every row
  // makes sure beforehand that the block has room for it, so the cells need no checks.
  std::string head = "Time";
  QuoteTail(head, 0, delim);
  size_t cells = 0;
  for (int d = 0; d < list.Count(); ++d) {
    const TDataAcquisitionDevice* dev = list.Items(d);
    for (int c = 0; c < dev->Count(); ++c) {
      QString h = dev->Items(c)->Title();
      const QString u = dev->Items(c)->GetUoM();
      if (!u.isEmpty()) h += QStringLiteral(" [") + u + QLatin1Char(']');
      head += delim;
      const size_t start = head.size();
      head += h.toStdString();
      QuoteTail(head, start, delim);
      ++cells;
    }
  }
  head += "\r\n";

  // A number needs quotes only when the delimiter could occur in it (e.g. "," as delimiter
  // and as decimal separator): decide that once instead of for every cell.
  const bool quoteNumbers =
      delim.find_first_of(std::string("0123456789-+eENAIF") + decimalPoint) != std::string::npos;
  struct Column {
    const TDeviceSamples* Samples;
    int Curve;
    int Decimals;
    const float* Chunk;  // the values of the chunk of the current row, or null past the end
  };
  std::vector<Column> columns;
  columns.reserve(cells);
  for (int d = 0; d < list.Count(); ++d)
    for (int c = 0; c < list.Items(d)->Count(); ++c)
      columns.push_back({&list.Items(d)->Samples(), c, list.Items(d)->Items(c)->NumDecimals(), nullptr});
  // The most a row's cells can take (a quoted number doubles at worst), the time aside.
  const size_t cellRoom = delim.size() + 2 * kFixedPrec7Max + 2;
  const size_t rowRoom = cells * cellRoom + 2;
  constexpr size_t kBlock = size_t(1) << 20;

  std::vector<char> block(kBlock + rowRoom + head.size() + 256);
  char* base = block.data();
  char* p = base;
  // Writes what is in the block and starts it again; makes it larger for a row that
  // would not fit (a very long time text).
  auto flushFor = [&](size_t room) {
    const qint64 len = qint64(p - base);
    if (len && file.write(base, len) != len) return false;
    if (room > block.size()) block.assign(room, 0);
    base = p = block.data();
    return true;
  };
  auto put = [&](const char* s, size_t len) { p = std::copy(s, s + len, p); };
  // Quotes the field that starts at `start` when it needs them (the rule of QuoteTail).
  auto quoteFrom = [&](char* start) {
    if (std::optional<std::string> quoted = QuotedField(std::string_view(start, size_t(p - start)), delim)) {
      p = start;
      put(quoted->data(), quoted->size());
    }
  };
  put(head.data(), head.size());

  TDefaultTimeText defaultTime;
  std::string timeText;
  size_t skipped = 0;
  const bool oneByteDelim = delim.size() == 1;
  const char delim0 = delim.empty() ? ';' : delim[0];
  const bool numericTime = options.TimeFormat == etfSample || options.TimeFormat == etfSeconds;
  constexpr size_t kChunkMask = TDeviceSamples::kChunkRows - 1;
  for (size_t r = first; r <= last; ++r) {
    // Each column's values are read from its chunk, found again only where a chunk starts.
    if (r == first || (r & kChunkMask) == 0)
      for (Column& col : columns) col.Chunk = r < col.Samples->Count() ? col.Samples->ValueChunk(col.Curve, r) : nullptr;
    const double t = times.Time(r);
    if (!IsExportableTime(t)) {
      ++skipped;
      continue;
    }
    timeText.clear();
    switch (options.TimeFormat) {
      case etfDefault: defaultTime.Append(timeText, t); break;
      case etfSample: {
        char n[24];
        timeText.append(n, std::to_chars(n, n + sizeof n, options.NumSamples++).ptr);
        break;
      }
      case etfSeconds: {
        char n[24];
        const qint64 sec = qint64(std::floor(std::fabs(t - options.FromDateTime) * 86400.0 + 1e-6));
        timeText.append(n, std::to_chars(n, n + sizeof n, sec).ptr);
        break;
      }
      case etfCustom: timeText = options.DateTimeValue(t).toStdString(); break;
    }
    const size_t need = 2 * timeText.size() + 2 + rowRoom;
    if (size_t(p - base) + need > block.size() && !flushFor(need)) return fail(file.errorString());
    char* start = p;
    put(timeText.data(), timeText.size());
    // A number of samples or seconds can only hold the delimiter where a value could.
    if (!numericTime || quoteNumbers) quoteFrom(start);
    const size_t inChunk = r & kChunkMask;
    for (const Column& col : columns) {
      if (oneByteDelim)
        *p++ = delim0;
      else
        put(delim.data(), delim.size());
      // A device with fewer rows (a shorter sample file) leaves its cells empty.
      if (!col.Chunk || r >= col.Samples->Count()) continue;
      start = p;
      p = WriteFixedPrec7(p, col.Chunk[inChunk], col.Decimals, decimalPoint);
      if (quoteNumbers) quoteFrom(start);
    }
    *p++ = '\r';
    *p++ = '\n';
    if (size_t(p - base) >= kBlock && !flushFor(0)) return fail(file.errorString());
  }
  if (!flushFor(0) || !file.commit()) return fail(file.errorString());
  if (skippedRows) *skippedRows = skipped;
  return true;
}

}  // namespace kv
