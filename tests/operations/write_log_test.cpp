// SPDX-License-Identifier: GPL-3.0-or-later
// The per-user write log: lines as written and read back, a log damaged by a crash,
// programs appending at the same time, and the filter of the viewer and the CLI.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>

#include <atomic>
#include <thread>
#include <vector>

#include "operations/write_log.h"
#include "tests/support/test_support.h"

namespace kv {
namespace {

TWriteLogEntry Entry(const QString& serial, const QDateTime& time, int rows = 2) {
  TWriteLogEntry e;
  e.Time = time;
  e.User = QStringLiteral("service");
  e.Family = QStringLiteral("RDC210");
  e.Serial = serial;
  e.Software = QStringLiteral("2.05");
  e.Hardware = QStringLiteral("1.00");
  e.CodeNumber = QStringLiteral("084B4160");
  e.Link = QStringLiteral("/dev/ttyUSB0");
  e.DeviceId = 3;
  e.File = QStringLiteral("store4.kvset");
  for (int i = 0; i < rows; ++i)
    e.Rows.push_back({QStringLiteral("T%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Setting %1").arg(i),
                      QStringLiteral("°C"), i == 0 ? std::optional<QString>() : QStringLiteral("%1.0").arg(i),
                      QStringLiteral("%1.5").arg(i)});
  return e;
}

QByteArray ReadAll(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(WriteLog, LinesKeepTheirMembersInOrderAndReadBackAsWritten) {
  test::TTempDir dir;
  const TWriteLog log(dir.File(QStringLiteral("sub/WriteLog.jsonl")));
  TWriteLogEntry a = Entry(QStringLiteral("04123456"), QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53, 120)));
  // Texts from a device or a file may hold line ends, quotes and any character.
  a.Rows[1].Caption = QStringLiteral("Cut-out \"low\"\nsecond line ü");
  a.Verified = false;
  a.Differences.push_back({QStringLiteral("T01"), a.Rows[1].Caption, QStringLiteral("°C"), QStringLiteral("1.5"),
                           QStringLiteral("1.0")});
  TWriteLogEntry b = Entry(QStringLiteral("04999999"), QDateTime(QDate(2026, 3, 15), QTime(7, 0)), 0);
  b.Result = QStringLiteral("failed");
  b.Message = QStringLiteral("no reply from device ID 3");
  QString error;
  ASSERT_TRUE(log.Append(a, &error)) << error.toStdString();
  ASSERT_TRUE(log.Append(b, &error)) << error.toStdString();

  const QByteArray text = ReadAll(log.FileName());
  ASSERT_TRUE(text.endsWith('\n'));
  const QList<QByteArray> lines = text.trimmed().split('\n');
  ASSERT_EQ(lines.size(), 2);
  // The members in their fixed order; a row not read has a null old value.
  const QRegularExpression order(QStringLiteral(
      R"(^\{"time":"2026-03-14T09:26:53\.120[+-]\d\d:\d\d","user":"service","family":"RDC210","serial":"04123456",)"
      R"("software":"2\.05","hardware":"1\.00","codeNumber":"084B4160","link":"/dev/ttyUSB0","deviceId":3,)"
      R"("file":"store4\.kvset","rows":\[\{"code":"T00","caption":"Setting 0","unit":"°C","old":null,"new":"0\.5"\},.*)"
      R"(\],"result":"written","message":"","verified":false,"differences":\[\{"code":"T01",.*"written":"1\.5","read":"1\.0"\}\]\}$)"));
  EXPECT_TRUE(order.match(QString::fromUtf8(lines[0])).hasMatch()) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].contains(R"("rows":[],"result":"failed","message":"no reply from device ID 3","verified":null)"));

  const TWriteLogLoad load = log.Load();
  EXPECT_TRUE(load.Problems.isEmpty()) << load.Problems.join(QLatin1Char('\n')).toStdString();
  ASSERT_EQ(load.Entries.size(), 2u);
  const TWriteLogEntry& r = load.Entries[0];
  EXPECT_EQ(r.Time, a.Time);
  EXPECT_EQ(r.Serial, a.Serial);
  EXPECT_EQ(r.DeviceId, 3);
  ASSERT_EQ(r.Rows.size(), 2u);
  EXPECT_FALSE(r.Rows[0].Old.has_value());
  EXPECT_EQ(r.Rows[1].Old, std::optional<QString>(QStringLiteral("1.0")));
  EXPECT_EQ(r.Rows[1].Caption, a.Rows[1].Caption);
  EXPECT_EQ(r.Rows[1].Unit, QStringLiteral("°C"));
  EXPECT_EQ(r.Verified, std::optional<bool>(false));
  ASSERT_EQ(r.Differences.size(), 1u);
  EXPECT_EQ(r.Differences[0].Read, QStringLiteral("1.0"));
  EXPECT_EQ(load.Entries[1].Result, QStringLiteral("failed"));
  EXPECT_FALSE(load.Entries[1].Verified.has_value());
}

TEST(WriteLog, ALineCutByACrashIsReportedAndTheRestLoads) {
  test::TTempDir dir;
  const TWriteLog log(dir.File(QStringLiteral("WriteLog.jsonl")));
  const QDateTime t(QDate(2026, 3, 14), QTime(10, 0));
  ASSERT_TRUE(log.Append(Entry(QStringLiteral("1"), t)));
  {
    // Another line that is no entry at all, then one cut in the middle.
    QFile f(log.FileName());
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("not json\n");
    const std::string whole = WriteLogLine(Entry(QStringLiteral("2"), t));
    f.write(whole.data(), qint64(whole.size() / 2));
  }
  // The next write after the crash still makes a line of its own.
  ASSERT_TRUE(log.Append(Entry(QStringLiteral("3"), t)));

  const TWriteLogLoad load = log.Load();
  ASSERT_EQ(load.Entries.size(), 2u);
  EXPECT_EQ(load.Entries[0].Serial, QStringLiteral("1"));
  EXPECT_EQ(load.Entries[1].Serial, QStringLiteral("3"));
  ASSERT_EQ(load.Problems.size(), 2);
  EXPECT_TRUE(load.Problems[0].startsWith(QLatin1String("line 2: "))) << load.Problems[0].toStdString();
  EXPECT_TRUE(load.Problems[1].startsWith(QLatin1String("line 3: "))) << load.Problems[1].toStdString();
  EXPECT_TRUE(load.Problems[1].contains(QLatin1String("cut off"))) << load.Problems[1].toStdString();

  // A missing log is an empty one, not an error.
  const TWriteLogLoad none = TWriteLog(dir.File(QStringLiteral("none.jsonl"))).Load();
  EXPECT_TRUE(none.Entries.empty());
  EXPECT_TRUE(none.Error.isEmpty());
}

TEST(WriteLog, WritersAtTheSameTimeNeverMixWithinALine) {
  test::TTempDir dir;
  const QString file = dir.File(QStringLiteral("WriteLog.jsonl"));
  constexpr int kWriters = 4, kEntries = 150;
  // Long lines (some 15 kB each), so that a write split in pieces would show.
  std::vector<std::thread> writers;
  std::atomic<int> failures{0};
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&, w] {
      const TWriteLog log(file);  // each writer opens the file itself, as a program does
      for (int i = 0; i < kEntries; ++i) {
        TWriteLogEntry e = Entry(QStringLiteral("writer%1").arg(w), QDateTime::currentDateTime(), 200);
        e.Message = QString::number(i);
        if (!log.Append(e)) ++failures;
      }
    });
  for (std::thread& t : writers) t.join();
  EXPECT_EQ(failures, 0);

  const TWriteLogLoad load = TWriteLog(file).Load();
  EXPECT_TRUE(load.Problems.isEmpty()) << load.Problems.mid(0, 3).join(QLatin1Char('\n')).toStdString();
  ASSERT_EQ(load.Entries.size(), size_t(kWriters * kEntries));
  std::vector<int> next(kWriters, 0);
  for (const TWriteLogEntry& e : load.Entries) {
    const int w = e.Serial.mid(6).toInt();
    ASSERT_EQ(e.Rows.size(), 200u);
    // Each writer's entries come whole and in its own order.
    EXPECT_EQ(e.Message.toInt(), next[size_t(w)]++);
  }
}

TEST(WriteLog, FilterBySerialNumberAndLocalDay) {
  const QDateTime day1(QDate(2026, 3, 14), QTime(23, 59, 59)), day2(QDate(2026, 3, 15), QTime(0, 0, 1));
  const std::vector<TWriteLogEntry> entries{Entry(QStringLiteral("04123456"), day1),
                                            Entry(QStringLiteral("04ABC"), day2),
                                            Entry(QStringLiteral("04123456"), day2.addDays(3))};
  struct Case {
    const char* serial;
    QDate since, until;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"", {}, {}, {0, 1, 2}},
      {" 04123456 ", {}, {}, {0, 2}},
      {"04abc", {}, {}, {1}},  // letter case does not matter
      {"", QDate(2026, 3, 15), {}, {1, 2}},
      {"", {}, QDate(2026, 3, 14), {0}},
      {"04123456", QDate(2026, 3, 15), QDate(2026, 3, 17), {}},
      {"0412", {}, {}, {}},  // a part of a number is another device
  };
  for (const Case& c : cases) {
    TWriteLogFilter f{QString::fromUtf8(c.serial), c.since, c.until};
    std::vector<int> got;
    for (size_t i = 0; i < entries.size(); ++i)
      if (f.Matches(entries[i])) got.push_back(int(i));
    EXPECT_EQ(got, c.expected) << "serial \"" << c.serial << "\" since " << c.since.toString().toStdString();
  }
}

TEST(WriteLog, TheDataFolderComesFromTheEnvironmentInTests) {
  test::TTempDir dir;
  qputenv("KV_DATA_DIR", dir.Path().toLocal8Bit());
  EXPECT_EQ(TWriteLog::DefaultFileName(), dir.File(QStringLiteral("WriteLog.jsonl")));
  EXPECT_EQ(TWriteLog().FileName(), dir.File(QStringLiteral("WriteLog.jsonl")));
  qunsetenv("KV_DATA_DIR");
  // The time carries its offset also where that is zero.
  const QDateTime utc(QDate(2026, 1, 2), QTime(3, 4, 5, 6), QTimeZone::utc());
  EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^2026-01-0\dT\d\d:04:05\.006[+-]\d\d:\d\d$)"))
                  .match(WriteLogTimeText(utc))
                  .hasMatch())
      << WriteLogTimeText(utc).toStdString();
}

}  // namespace
}  // namespace kv
