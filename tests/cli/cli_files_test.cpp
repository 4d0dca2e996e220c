// SPDX-License-Identifier: GPL-3.0-or-later
// kelvanto-cli and the files it is given: FIFOs, a full disk while recording, the
// delimited-text export of a recording and what a configuration save keeps.
#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QProcess>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "base/ini_file.h"
#include "tests/cli/cli_run.h"
#include "tests/support/test_support.h"

namespace kv {
namespace {

using test::Cli;
using test::TRun;

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A recording made by hand: one device, one curve titled `title`, and the given times
// (days) with values 0, 1, 2, ...
QString WriteRecording(const test::TTempDir& dir, const QString& title, const std::vector<double>& times) {
  const QString acq = dir.Write(QStringLiteral("rec.kvacq"), "[General]\nNumDevices=1\nProjectName=P\n"
                                                             "[Device_0]\nDeviceAddress=1\nNumCurves=1\n"
                                                             "[Device_0_Curve_0]\nTitle=" + title.toUtf8() + "\n");
  QByteArray samples;
  float v = 0;
  for (double t : times) {
    samples.append(reinterpret_cast<const char*>(&t), 8);
    samples.append(reinterpret_cast<const char*>(&v), 4);
    v += 1;
  }
  dir.Write(QStringLiteral("rec. 00.kvsmp"), samples);
  return acq;
}

class CliFiles : public ::testing::Test {
 protected:
  test::TTempDir FDir;
};

// A FIFO given as a file to read or to write would block the program until someone
// opens its other end: each command refuses it at once as a file error.
TEST_F(CliFiles, FifoGivenAsAFileIsRefusedAtOnce) {
  const QString fifo = FDir.File("pipe");
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  const QString mobile =
      FDir.Write("m.kelvantomobile", R"({"firmwareVersionMajor": 15, "firmwareVersionMinor": 21, "parameters": {}})");
  const QString qva = FDir.File("q.kvset");
  ASSERT_EQ(Cli({"mobile-import", mobile, "--into", qva}).Status, 0);
  const QString acq = WriteRecording(FDir, "T", {45000, 45000.1, 45000.2});
  const struct {
    QStringList Args;
    const char* Says;
  } cases[] = {
      {{"show", fifo}, "not a regular file"},
      {{"diff", fifo, qva}, "not a regular file"},
      {{"mobile-import", mobile, "--into", fifo}, "not a regular file"},
      {{"mobile-import", fifo, "--into", qva}, "not a regular file"},
      {{"mobile-export", qva, "--out", fifo}, "not a regular file"},
      {{"export-csv", acq, "--out", fifo}, "not a regular file"},
      {{"export-csv", fifo, "--out", FDir.File("x.csv")}, "not a regular file"},
  };
  for (const auto& k : cases) {
    const std::string what = k.Args.join(' ').toStdString();
    const TRun r = Cli(k.Args, 10000);
    EXPECT_EQ(r.Status, 3) << what << ": " << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains(k.Says)) << what << ": " << r.Err.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(fifo.toLocal8Bit().constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "replaced by " << what;
  }
}

// Quoted titles, a range that ends after the recording, and times that are no date-time
// (a damaged sample file): left out, and counted on standard error.
TEST_F(CliFiles, ExportCsvQuotesRangesAndSkipsBadTimes) {
  const double t0 = 45356.5;  // 2024-03-05 12:00
  const double s = 1 / 86400.0;
  const QString acq = WriteRecording(FDir, "Air; \"top\"", {t0, t0 + 1.5 * s, std::numeric_limits<double>::quiet_NaN(),
                                                             1e300, t0 + 4.5 * s, t0 + 5.5 * s});
  const QString csv = FDir.File("out.csv");
  // Curves without a device item show two decimals, with the user's decimal separator.
  const QByteArray d = QLocale::system().decimalPoint().toUtf8();
  auto row = [&](int sample, int value) { return QByteArray::number(sample) + ";" + QByteArray::number(value) + d + "00\r\n"; };
  const QByteArray header = "Time;\"Air; \"\"top\"\"\"\r\n";
  TRun r = Cli({"export-csv", acq, "--out", csv, "--time", "sample"});
  ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
  EXPECT_EQ(ReadAll(csv), header + row(1, 0) + row(2, 1) + row(3, 4) + row(4, 5));
  EXPECT_TRUE(r.Err.contains("2 sample(s) without a valid time were left out")) << r.Err.toStdString();

  // From 12:00:01 to long after the end: the rows from 12:00:01.5 on.
  r = Cli({"export-csv", acq, "--out", csv, "--time", "sample", "--from", "2024-03-05 12:00:01", "--to",
           "2024-03-06 00:00:00"});
  ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
  EXPECT_EQ(ReadAll(csv), header + row(1, 1) + row(2, 4) + row(3, 5));
}

// A full disk while recording: the command fails with a file error, and the sample file
// holds whole records only, in order (a half-written buffer used to be written again
// after the part already on disk, shifting every later record).
TEST_F(CliFiles, RecordOntoAFullDiskFailsAndKeepsWholeRecords) {
  test::TDevSim sim;
  QString err;
  ASSERT_TRUE(sim.Start({"--tcp", "127.0.0.1:0", "--family", "rdc210", "--version", "2.05", "--freeze"}, 1, &err))
      << err.toStdString();
  const QString acq = FDir.File("full.kvacq");
  // One curve: records of 12 bytes, 1440 per buffer of 120; the limit tears the first.
  const TRun r = Cli({"record", "--params", "S02", "--interval-ms", "10", "--samples", "400", "--out", acq, "--tcp",
                      QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort())},
                     60000, 1000);
  EXPECT_EQ(r.Status, 3) << r.Err.toStdString();
  EXPECT_TRUE(r.Err.contains("Cannot write sample file")) << r.Err.toStdString();
  const QByteArray samples = ReadAll(FDir.File("full. 00.kvsmp"));
  ASSERT_FALSE(samples.isEmpty());
  EXPECT_EQ(samples.size() % 12, 0);
  double previous = 0;
  for (qsizetype i = 0; i + 12 <= samples.size(); i += 12) {
    double t;
    std::memcpy(&t, samples.constData() + i, 8);
    ASSERT_GT(t, 45000.0) << "record " << i / 12;
    ASSERT_LT(t, 80000.0) << "record " << i / 12;
    ASSERT_GE(t, previous) << "record " << i / 12;
    previous = t;
  }
}

// Importing into a configuration keeps what the program does not own: other sections,
// other keys of "General", keys of newer software in the device's sections.
TEST_F(CliFiles, MobileImportKeepsUnknownSectionsAndKeys) {
  const QString mobile = FDir.Write(
      "m.kelvantomobile", R"({"firmwareVersionMajor": 15, "firmwareVersionMinor": 21, "parameters": {"29": "5"}})");
  const QString file = FDir.File("q.kvset");
  ASSERT_EQ(Cli({"mobile-import", mobile, "--into", file}).Status, 0);
  TIniFile ini;
  ini.SetText(ReadAll(file).toStdString());
  ini.WriteString("Customer", "Name", "Cold store 4");
  ini.WriteString("General", "Note", "commissioned in May");
  ini.WriteString("Properties_0_Parameters", "ID999", "7");
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray::fromStdString(ini.GetText()));
  }
  const TRun r = Cli({"mobile-import", mobile, "--into", file});
  ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
  TIniFile after;
  after.SetText(ReadAll(file).toStdString());
  EXPECT_EQ(after.ReadString("Customer", "Name"), "Cold store 4");
  EXPECT_EQ(after.ReadString("General", "Note"), "commissioned in May");
  EXPECT_EQ(after.ReadString("Properties_0_Parameters", "ID999"), "7");
  EXPECT_EQ(after.ReadString("Properties_0_Parameters", "ID29"), "5");
}

}  // namespace
}  // namespace kv
