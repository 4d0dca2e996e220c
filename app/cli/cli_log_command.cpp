// SPDX-License-Identifier: GPL-3.0-or-later
// The log command: the writes of the write log, filtered by device and period.
#include <QFileInfo>

#include "app/cli/cli_commands.h"
#include "app/cli/cli_session.h"
#include "operations/write_log.h"

namespace kv::cli {

using json = nlohmann::ordered_json;

namespace {

// An absent option gives a null QDate, which sets no bound. A given value must parse as an ISO
// date after trimming.
QDate DateOption(const TCliArgs& args, const char* name) {
  if (!args.Has(name)) return {};
  const QDate d = QDate::fromString(args.Value(name).trimmed(), Qt::ISODate);
  if (!d.isValid())
    throw ECliError(esUsage, QStringLiteral("--%1 takes a date as yyyy-mm-dd, not \"%2\"").arg(QLatin1String(name), args.Value(name)));
  return d;
}

// Only a "failed" result shows its message. An empty Verified adds nothing, true adds ",
// verified", and false adds the count of Differences.
QString ResultText(const TWriteLogEntry& e) {
  QString t = e.Result == QLatin1String("failed") ? QStringLiteral("failed: %1").arg(e.Message) : e.Result;
  if (e.Verified)
    t += *e.Verified ? QStringLiteral(", verified") : QStringLiteral(", %1 row(s) differ").arg(e.Differences.size());
  return t;
}

// An empty unit gives the value alone, with no trailing space.
QString WithUnit(const QString& value, const QString& unit) {
  return unit.isEmpty() ? value : value + QLatin1Char(' ') + unit;
}

}  // namespace

TExitStatus RunLog(const TCliArgs& args, TOutput& out) {
  TWriteLogFilter filter;
  filter.Serial = args.Value("serial");
  filter.Since = DateOption(args, "since");
  filter.Until = DateOption(args, "until");
  const QString file = args.Value("file");
  // Only an explicit --file is checked; an empty name is handed to TWriteLog as it is.
  if (!file.isEmpty()) CheckInputFile(file, QStringLiteral("write log"));
  const TWriteLog log(file);
  const TWriteLogLoad load = log.Load();
  // An error for the whole load stops the command; per-line problems do not.
  if (!load.Error.isEmpty()) throw ECliError(esFile, load.Error);
  // A damaged line costs that entry only; the reader is told which.
  for (const QString& p : load.Problems) Progress(QStringLiteral("%1 %2").arg(log.FileName(), p));
  // Selects entries by serial and by the since/until dates.
  const std::vector<TWriteLogEntry> entries = FilterWriteLog(load.Entries, filter);

  json list = json::array();
  for (const TWriteLogEntry& e : entries) {
    // Each JSON entry is its own log line parsed back, so it carries the same fields the log
    // stores.
    list.push_back(json::parse(WriteLogLine(e)));
    // The six string placeholders are filled by one arg call. DeviceId is not a string, so it
    // fills %7 in a call of its own.
    out.Text << QStringLiteral("%1  %2  %3 %4 (%5)  %6 ID %7  %8  %9")
                    .arg(e.Time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), e.User, e.Family,
                         e.Serial, e.Software, e.Link)
                    .arg(e.DeviceId)
                    .arg(e.File.isEmpty() ? QStringLiteral("-") : e.File, ResultText(e));
    for (const TWriteLogRow& r : e.Rows) {
      QString read;
      // Finds the read-back value for this row's code; if several differences match, the last one
      // wins.
      for (const TWriteLogDifference& d : e.Differences)
        if (d.Code == r.Code) read = QStringLiteral(" (read back: %1)").arg(WithUnit(d.Read, d.Unit));
      // An unknown old value shows as "?".
      out.Text << QStringLiteral("    %1\t%2: %3 -> %4%5")
                      .arg(r.Code, r.Caption, r.Old ? WithUnit(*r.Old, r.Unit) : QStringLiteral("?"),
                           WithUnit(r.New, r.Unit), read);
    }
  }
  json problems = json::array();
  for (const QString& p : load.Problems) problems.push_back(p.toStdString());
  out.Json["file"] = log.FileName().toStdString();
  out.Json["entries"] = list;
  out.Json["problems"] = problems;
  // Tells an empty log apart from filters that matched none of its entries.
  if (entries.empty()) out.Text << QStringLiteral("No writes recorded%1.").arg(load.Entries.empty() ? QString() : QStringLiteral(" for this choice"));
  return esOK;
}

}  // namespace kv::cli
