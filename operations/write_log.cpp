// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/write_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "model/translate_qt.h"
#include "update/product_version.h"

namespace kv {

using json = nlohmann::ordered_json;

namespace {

// UTF-8 conversions used for every JSON member written or read.
std::string S(const QString& s) { return s.toStdString(); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The member as text; false when it is missing or no string.
bool Text(const json& o, const char* key, QString& out, QString* error) {
  // On failure `error` names the key; some callers replace it with a broader message.
  const auto it = o.find(key);
  if (it == o.end() || !it->is_string()) {
    if (error) *error = QStringLiteral("no text \"%1\"").arg(QLatin1String(key));
    return false;
  }
  out = Q(it->get<std::string>());
  return true;
}

// Reads errno when called, so it must follow the failing system call directly.
QString ErrnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

}  // namespace

QString WriteLogTimeText(const QDateTime& time) {
  // Converts to a fixed-offset zone so the text always ends with the offset. For example, noon UTC
  // in a +01:00 zone gives "...T13:00:00.000+01:00"; a zero offset gives "+00:00".
  const QDateTime local = time.toLocalTime();
  // With a fixed offset the text carries it ("+01:00"), also for an offset of zero.
  return local.toTimeZone(QTimeZone(local.offsetFromUtc())).toString(Qt::ISODateWithMs);
}

QString LoginName() {
  // Prefers the password database's name for the real user ID, then $USER, then "unknown".
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name)
    return QString::fromLocal8Bit(pw->pw_name);
  const QString user = qEnvironmentVariable("USER");
  return user.isEmpty() ? QStringLiteral("unknown") : user;
}

std::string WriteLogLine(const TWriteLogEntry& e) {
  // ordered_json keeps members in insertion order, so every line lists its keys in the same order.
  json o;
  o["time"] = S(WriteLogTimeText(e.Time));
  o["user"] = S(e.User);
  o["family"] = S(e.Family);
  o["serial"] = S(e.Serial);
  o["software"] = S(e.Software);
  o["hardware"] = S(e.Hardware);
  o["codeNumber"] = S(e.CodeNumber);
  o["link"] = S(e.Link);
  o["deviceId"] = e.DeviceId;
  o["file"] = S(e.File);
  json rows = json::array();
  for (const TWriteLogRow& r : e.Rows) {
    json row;
    row["code"] = S(r.Code);
    row["caption"] = S(r.Caption);
    row["unit"] = S(r.Unit);
    // An absent old value is written as JSON null, and ParseWriteLogLine reads it back as absent.
    row["old"] = r.Old ? json(S(*r.Old)) : json(nullptr);
    row["new"] = S(r.New);
    rows.push_back(std::move(row));
  }
  o["rows"] = std::move(rows);
  o["result"] = S(e.Result);
  o["message"] = S(e.Message);
  // An unknown verification result is written as null, not false.
  o["verified"] = e.Verified ? json(*e.Verified) : json(nullptr);
  json diffs = json::array();
  for (const TWriteLogDifference& d : e.Differences)
    diffs.push_back({{"code", S(d.Code)}, {"caption", S(d.Caption)}, {"unit", S(d.Unit)}, {"written", S(d.Written)},
                     {"read", S(d.Read)}});
  o["differences"] = std::move(diffs);
  // Texts from devices and files may hold anything; the dump escapes control
  // characters, so "\n" only ever ends the line. Invalid UTF-8 is replaced.
  return o.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

std::optional<TWriteLogEntry> ParseWriteLogLine(const std::string& line, QString* error) {
  // Parses without exceptions: damaged or cut-off text gives a discarded value instead of
  // throwing.
  const json o = json::parse(line, nullptr, false);
  if (o.is_discarded()) {
    if (error) *error = QStringLiteral("not a complete entry (the line is cut off or damaged)");
    return std::nullopt;
  }
  if (!o.is_object()) {
    if (error) *error = QStringLiteral("not an entry (no JSON object)");
    return std::nullopt;
  }
  TWriteLogEntry e;
  QString time;
  if (!Text(o, "time", time, error)) return std::nullopt;
  // Parses with the same ISO format, milliseconds and offset that WriteLogTimeText writes.
  e.Time = QDateTime::fromString(time, Qt::ISODateWithMs);
  if (!e.Time.isValid()) {
    if (error) *error = QStringLiteral("the time \"%1\" is no date and time").arg(time);
    return std::nullopt;
  }
  // Each of these text members is required; the first one missing stops the parse with its name in
  // `error`.
  if (!Text(o, "user", e.User, error) || !Text(o, "family", e.Family, error) || !Text(o, "serial", e.Serial, error) ||
      !Text(o, "software", e.Software, error) || !Text(o, "hardware", e.Hardware, error) ||
      !Text(o, "codeNumber", e.CodeNumber, error) || !Text(o, "link", e.Link, error) ||
      !Text(o, "file", e.File, error) || !Text(o, "result", e.Result, error) ||
      !Text(o, "message", e.Message, error))
    return std::nullopt;
  const auto id = o.find("deviceId");
  // Only an integer JSON number is accepted, so 3.0 is refused.
  if (id == o.end() || !id->is_number_integer()) {
    if (error) *error = QStringLiteral("no whole number \"deviceId\"");
    return std::nullopt;
  }
  e.DeviceId = id->get<int>();
  const auto rows = o.find("rows");
  if (rows == o.end() || !rows->is_array()) {
    if (error) *error = QStringLiteral("no list \"rows\"");
    return std::nullopt;
  }
  for (const json& r : *rows) {
    TWriteLogRow row;
    if (!r.is_object() || !Text(r, "code", row.Code, error) || !Text(r, "caption", row.Caption, error) ||
        !Text(r, "unit", row.Unit, error) || !Text(r, "new", row.New, error)) {
      // Replaces Text's message with one about the row as a whole.
      if (error) *error = QStringLiteral("a row without code, caption, unit or new value");
      return std::nullopt;
    }
    const auto old = r.find("old");
    // `old` is optional: a missing, null or non-string value leaves Old empty.
    if (old != r.end() && old->is_string()) row.Old = Q(old->get<std::string>());
    e.Rows.push_back(std::move(row));
  }
  const auto verified = o.find("verified");
  // Verified stays empty unless the member is a boolean.
  if (verified != o.end() && verified->is_boolean()) e.Verified = verified->get<bool>();
  const auto diffs = o.find("differences");
  // The list itself may be missing, but each element that is present must be complete.
  if (diffs != o.end() && diffs->is_array()) {
    for (const json& d : *diffs) {
      TWriteLogDifference diff;
      if (!d.is_object() || !Text(d, "code", diff.Code, error) || !Text(d, "caption", diff.Caption, error) ||
          !Text(d, "unit", diff.Unit, error) || !Text(d, "written", diff.Written, error) ||
          !Text(d, "read", diff.Read, error)) {
        if (error) *error = QStringLiteral("a difference without code, caption, unit, written or read value");
        return std::nullopt;
      }
      e.Differences.push_back(std::move(diff));
    }
  }
  return e;
}

bool TWriteLogFilter::Matches(const TWriteLogEntry& entry) const {
  // A blank serial filter matches any entry. Otherwise whitespace is collapsed and case ignored,
  // so " ab  12 " matches "AB 12".
  if (!Serial.trimmed().isEmpty() &&
      entry.Serial.simplified().compare(Serial.simplified(), Qt::CaseInsensitive) != 0)
    return false;
  const QDate day = entry.Time.toLocalTime().date();
  // Compares local calendar days; both bounds are inclusive, and an invalid bound leaves that side
  // open.
  if (Since.isValid() && day < Since) return false;
  if (Until.isValid() && day > Until) return false;
  return true;
}

// An empty name selects the default file.
TWriteLog::TWriteLog(const QString& fileName) : FFileName(fileName.isEmpty() ? DefaultFileName() : fileName) {}

QString TWriteLog::DefaultFileName() {
  // KV_DATA_DIR, when set, takes precedence over the folder of the program's ini file.
  const QString dir = qEnvironmentVariable("KV_DATA_DIR");
  if (!dir.isEmpty()) return QDir(dir).filePath(QStringLiteral("WriteLog.jsonl"));
  return QFileInfo(TProductVersionHandler::Instance().GetIniFileName()).dir().filePath(QStringLiteral("WriteLog.jsonl"));
}

bool TWriteLog::Append(const TWriteLogEntry& entry, QString* error) const {
  std::string line = WriteLogLine(entry);
  const QFileInfo info(FFileName);
  if (!QDir().mkpath(info.absolutePath())) {
    if (error) *error = QStringLiteral("%1: the folder cannot be made").arg(info.absolutePath());
    return false;
  }
  const QByteArray path = QFile::encodeName(FFileName);
  // O_APPEND puts each write at the current end of the file. A new file is readable by its owner
  // only (0600), and CLOEXEC keeps the descriptor out of child processes.
  const int fd = ::open(path.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (error) *error = QStringLiteral("%1: %2").arg(FFileName, ErrnoText());
    return false;
  }
  // A line cut off by a crash has no end: this entry starts on a line of its own
  // instead of being glued to it (the newline goes out in the same write).
  const off_t size = ::lseek(fd, 0, SEEK_END);
  char last = '\n';
  // Worked: a file ending in "}" without a newline gets "\n" put before this entry. An empty file,
  // or a failed one-byte read, leaves the line as it is.
  if (size > 0 && ::pread(fd, &last, 1, size - 1) == 1 && last != '\n') line = '\n' + line;
  ssize_t written;
  // Retried only when interrupted; a short write is not resumed and counts as failure.
  do {
    written = ::write(fd, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  // Taken before close, which may change errno.
  const QString writeError = written < 0 ? ErrnoText() : QString();
  const bool closed = ::close(fd) == 0;
  // Reports the write's error when there is one, a short write as a full disk, and otherwise the
  // error of close.
  if (written != ssize_t(line.size()) || !closed) {
    if (error)
      *error = QStringLiteral("%1: %2").arg(FFileName, !writeError.isEmpty() ? writeError
                                                       : written >= 0 ? QStringLiteral("the disk is full")
                                                                      : ErrnoText());
    return false;
  }
  return true;
}

TWriteLogLoad TWriteLog::Load() const {
  TWriteLogLoad out;
  QFile f(FFileName);
  // A missing file is no error: it loads no entries.
  if (!f.exists()) return out;
  if (!f.open(QIODevice::ReadOnly)) {
    out.Error = QStringLiteral("%1: %2").arg(FFileName, f.errorString());
    return out;
  }
  const QByteArray all = f.readAll();
  qsizetype start = 0;
  int number = 0;
  // Lines are counted from 1, including blank ones that are skipped, so the numbers in Problems
  // match the file. A last line without a newline is still read.
  while (start < all.size()) {
    qsizetype end = all.indexOf('\n', start);
    if (end < 0) end = all.size();
    ++number;
    const std::string line(all.constData() + start, size_t(end - start));
    start = end + 1;
    if (QByteArray::fromStdString(line).trimmed().isEmpty()) continue;
    QString why;
    // A bad line goes to Problems, and loading goes on with the next line.
    if (std::optional<TWriteLogEntry> e = ParseWriteLogLine(line, &why)) out.Entries.push_back(std::move(*e));
    else out.Problems << QStringLiteral("line %1: %2").arg(number).arg(why);
  }
  return out;
}

// Copies the matching entries in their original order.
std::vector<TWriteLogEntry> FilterWriteLog(const std::vector<TWriteLogEntry>& entries, const TWriteLogFilter& filter) {
  std::vector<TWriteLogEntry> out;
  for (const TWriteLogEntry& e : entries)
    if (filter.Matches(e)) out.push_back(e);
  return out;
}

QStringList WriteLogTableHeaders() {
  // Eight entry columns, then seven row columns, in the order WriteLogTable fills them.
  return {TrQ("Time"),      TrQ("User"),           TrQ("Device"),    TrQ("Serial number"), TrQ("Software"),
          TrQ("Link"),      TrQ("Device ID"),      TrQ("File"),      TrQ("Label ID"),      TrQ("Parameter name"),
          TrQ("Old value"), TrQ("New value"),      TrQ("Unit"),      TrQ("Result"),        TrQ("Read back")};
}

std::vector<QStringList> WriteLogTable(const std::vector<TWriteLogEntry>& entries, bool changedOnly) {
  std::vector<QStringList> out;
  for (const TWriteLogEntry& e : entries) {
    // "failed" becomes "Failed: <message>", "written" becomes "Written", and any other result is
    // shown as stored.
    QString result = e.Result == QLatin1String("failed") ? TrQ("Failed") + QStringLiteral(": ") + e.Message
                     : e.Result == QLatin1String("written")  ? TrQ("Written")
                                                             : e.Result;
    // A known verification result replaces that text. False with 3 differences reads "Written; 3
    // rows differ", and with none "Written; 0 rows differ".
    if (e.Verified)
      result = *e.Verified                  ? TrQ("Written and verified")
               : e.Differences.size() == 1 ? TrQ("Written; 1 row differs")
                                           : TrQ("Written; %1 rows differ").replace(QLatin1String("%1"), QString::number(e.Differences.size()));
    // Local time without the offset or milliseconds.
    const QStringList head{e.Time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                           e.User,
                           e.Family,
                           e.Serial,
                           e.Software,
                           e.Link,
                           QString::number(e.DeviceId),
                           e.File};
    bool any = false;
    for (const TWriteLogRow& r : e.Rows) {
      QString readBack;
      // When several differences share the row's code, the last one gives the read-back value.
      for (const TWriteLogDifference& d : e.Differences)
        if (d.Code == r.Code) readBack = d.Read;
      // changedOnly hides a row only when its old value equals the new one and nothing differs;
      // rows without an old value are always shown.
      if (changedOnly && r.Old && *r.Old == r.New && readBack.isEmpty()) continue;
      out.push_back(head + QStringList{r.Code, r.Caption, r.Old.value_or(QString()), r.New, r.Unit, result, readBack});
      any = true;
    }
    // An entry with no row shown still gets one line, with blank parameter columns, so its result
    // stays visible.
    if (!any) out.push_back(head + QStringList{QString(), QString(), QString(), QString(), QString(), result, QString()});
  }
  return out;
}

}  // namespace kv
