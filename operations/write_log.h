// SPDX-License-Identifier: GPL-3.0-or-later
// The per-user write log: one JSON object per line for every write that sent something
// to a device, appended whole and never rewritten, so that an engineer can show later
// what went to which controller, when and by whom.
#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace kv {

// One row of a write: the device's value before the write (nothing when it was not
// read) and the value sent, as display texts in catalogue units; the unit separately.
struct TWriteLogRow {
  QString Code;
  QString Caption;
  QString Unit;
  std::optional<QString> Old;
  QString New;
};

// A row the device holds differently from what was written, as read back after it.
struct TWriteLogDifference {
  QString Code;
  QString Caption;
  QString Unit;
  QString Written;
  QString Read;
};

struct TWriteLogEntry {
  QDateTime Time;
  QString User;
  QString Family;  // "RDC210", "RDC260", "QVA"
  QString Serial;
  QString Software;
  QString Hardware;
  QString CodeNumber;
  QString Link;  // "/dev/ttyUSB0" or "192.168.1.20:502"
  int DeviceId = 0;
  QString File;  // the configuration file's name, or empty
  std::vector<TWriteLogRow> Rows;
  QString Result = QStringLiteral("written");  // "written" or "failed"
  QString Message;                             // the failure, or empty
  std::optional<bool> Verified;                // nothing when nothing was read back
  std::vector<TWriteLogDifference> Differences;
};

// The entry as one line of the log, "\n" included; members in their fixed order.
std::string WriteLogLine(const TWriteLogEntry& entry);
// An entry from one line (without its "\n"); nothing, with the reason in `error`, when
// the line is no complete entry.
std::optional<TWriteLogEntry> ParseWriteLogLine(const std::string& line, QString* error = nullptr);

// "2026-03-14T09:26:53.120+01:00": local time with its offset and milliseconds.
QString WriteLogTimeText(const QDateTime& time);
// The login name of the user running the program.
QString LoginName();

struct TWriteLogLoad {
  std::vector<TWriteLogEntry> Entries;  // in the order of the file
  // One line per line that could not be read: "line 12: ..."; the others still load.
  QStringList Problems;
  QString Error;  // the file exists but cannot be read at all
};

struct TWriteLogFilter {
  QString Serial;  // empty: every device; else the serial number, case and blanks ignored
  QDate Since;     // null: from the first entry; else entries of that local day and later
  QDate Until;     // null: to the last entry; else entries of that local day and earlier
  bool Matches(const TWriteLogEntry& entry) const;
};

class TWriteLog {
 public:
  // `fileName` empty: the default log of this user (DefaultFileName).
  explicit TWriteLog(const QString& fileName = QString());
  const QString& FileName() const { return FFileName; }

  // $KV_DATA_DIR/WriteLog.jsonl when that is set, else WriteLog.jsonl in the folder of
  // the program's per-user settings file.
  static QString DefaultFileName();

  // Appends the entry as one line with one write on a file opened for appending, so
  // that lines of programs writing at the same time never mix. The folder is made when
  // missing. False with the reason when it could not be written.
  bool Append(const TWriteLogEntry& entry, QString* error = nullptr) const;
  // Every entry that can be read; a missing file is an empty log.
  TWriteLogLoad Load() const;

 private:
  QString FFileName;
};

std::vector<TWriteLogEntry> FilterWriteLog(const std::vector<TWriteLogEntry>& entries, const TWriteLogFilter& filter);

// The log as a table, one line per row written (an entry without rows gives one line):
// the columns of WriteLogTableHeaders, as texts. `changedOnly`: only the rows whose old
// value differs from the new one or is not known (a write of all settings sends many
// rows unchanged).
QStringList WriteLogTableHeaders();
std::vector<QStringList> WriteLogTable(const std::vector<TWriteLogEntry>& entries, bool changedOnly = false);

}  // namespace kv
