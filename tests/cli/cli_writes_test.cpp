// SPDX-License-Identifier: GPL-3.0-or-later
// Writes with a plan, a proof and a log, end to end: kelvanto-cli against a simulated
// RDC210 on loopback TCP, the simulator's request log and its register image.
#include <gtest/gtest.h>
#include <modbus.h>

#include <QFile>
#include <QRegularExpression>

#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "base/ini_file.h"
#include "devices/rdc210/rdc210_catalogue.h"
#include "devices/rdc210/rdc210_labels.h"
#include "tests/cli/cli_run.h"
#include "tests/support/test_support.h"

namespace kv {
namespace {

using json = nlohmann::json;
using test::Cli;
using test::TRun;

int Register(int label) { return rdc210::ParameterRows()[size_t(label)].Register; }

// The registers of the write requests in the simulator's log.
std::multiset<int> WrittenRegisters(const test::TDevSim& sim) {
  static const QRegularExpression re(QStringLiteral("fc=(6|16) start=(\\d+) count=(\\d+)"));
  std::multiset<int> out;
  for (const QString& r : sim.Requests())
    if (const auto m = re.match(r); m.hasMatch())
      for (int i = 0; i < m.captured(3).toInt(); ++i) out.insert(m.captured(2).toInt() + i);
  return out;
}

class CliWritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("KELVANTO_DEVSIM_COMMISSIONING_PASSWORD", "958");
    qputenv("KV_TEST_GOOD_PASSWORD", "958");
    qputenv("KV_DATA_DIR", FData.Path().toLocal8Bit());
  }
  void StartSim(const QStringList& extra = {}) {
    QString err;
    ASSERT_TRUE(FSim.Start(QStringList{"--tcp", "127.0.0.1:0", "--family", "rdc210", "--version", "2.05", "--freeze",
                                       "--log", FSim.LogFile()} +
                               extra,
                           1, &err))
        << err.toStdString();
    FLink = {"--tcp", QStringLiteral("127.0.0.1:%1").arg(FSim.TcpPort()), "--password-env", "KV_TEST_GOOD_PASSWORD"};
  }
  // The factory settings of the simulated controller in a file, then `words` (register
  // words by row code) put into it.
  QString EditedFactoryFile(const std::map<std::string, int>& words) {
    const QString file = FDir.File(QStringLiteral("edited.kvset"));
    const TRun r = Cli(QStringList{"read", "--out", file} + FLink.mid(0, 2));
    EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
    TIniFile ini;
    ini.SetText(test::ReadLines(file).join('\n').toStdString());
    for (const auto& [code, word] : words) ini.WriteInteger("Properties_0_Parameters", code, word);
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray::fromStdString(ini.GetText()));
    return file;
  }
  // A register of the simulated controller, read behind the program's back.
  int SimRegister(int reg) {
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", FSim.TcpPort());
    uint16_t v = 0;
    if (modbus_connect(ctx) == 0) {
      modbus_set_slave(ctx, 255);
      if (modbus_read_registers(ctx, reg, 1, &v) != 1) v = 0xFFFF;
    }
    modbus_close(ctx);
    modbus_free(ctx);
    return v;
  }
  QStringList LogLines() const { return test::ReadLines(FData.File(QStringLiteral("WriteLog.jsonl"))); }

  test::TTempDir FDir, FData;
  test::TDevSim FSim;
  QStringList FLink;
};

// The file changes two settings of a factory controller (and one row that its settings
// hide): the plan lists exactly the two as changes, each against the value in the
// controller's register image, names the hidden one with its reason, and sends nothing.
TEST_F(CliWritesTest, DryRunListsExactlyTheDifferingRowsAndSendsNothing) {
  StartSim();
  // T03 2.0 -> 4.5 °C, B02 8.0 -> 10.0 °C; R11 No -> Yes, hidden without a control mode.
  const QString file = EditedFactoryFile({{"T03", 45}, {"B02", 100}, {"R11", 1}});
  FSim.ClearLog();
  const TRun r = Cli(QStringList{"--json", "write", file, "--dry-run"} + FLink);
  ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
  EXPECT_TRUE(WrittenRegisters(FSim).empty());
  EXPECT_TRUE(LogLines().isEmpty()) << "a dry run is no write";

  const json doc = r.Json();
  EXPECT_TRUE(doc["dry_run"].get<bool>());
  std::set<std::string> changes;
  std::map<std::string, json> rows;
  for (const auto& row : doc["rows"]) {
    rows[row["code"].get<std::string>()] = row;
    if (row["changes"].get<bool>()) changes.insert(row["code"].get<std::string>());
  }
  EXPECT_EQ(changes, (std::set<std::string>{"T03", "B02"}));
  EXPECT_EQ(doc["changes"].get<int>(), 2);
  // Against the register image: the device holds the old words.
  EXPECT_EQ(SimRegister(Register(rdc210::T03)), 20);
  EXPECT_EQ(SimRegister(Register(rdc210::B02)), 80);
  EXPECT_EQ(rows["T03"]["device"], "2.0");
  EXPECT_EQ(rows["T03"]["new"], "4.5");
  EXPECT_EQ(rows["T03"]["unit"], "°C");
  // Rows that go with the device's value, and rows that do not go at all.
  EXPECT_TRUE(rows["T04"]["written"].get<bool>());
  EXPECT_FALSE(rows["T04"]["changes"].get<bool>());
  EXPECT_EQ(rows["T04"]["note"], "Equal to the device's value");
  EXPECT_EQ(rows.count("G09"), 0u) << "password rows are never listed";
  EXPECT_FALSE(rows["G11"]["written"].get<bool>());
  EXPECT_EQ(rows["G11"]["note"], "Not written: excluded from a global write");
  EXPECT_FALSE(rows["R11"]["written"].get<bool>());
  EXPECT_EQ(rows["R11"]["note"], "Not written: not visible with these settings");
  EXPECT_EQ(rows["R11"]["device"], "No");
  EXPECT_EQ(rows["R11"]["new"], "Yes");

  const TRun text = Cli(QStringList{"write", file, "--dry-run"} + FLink);
  ASSERT_EQ(text.Status, 0) << text.Err.toStdString();
  EXPECT_TRUE(text.Out.contains("T03\tTher. reference: 2.0 °C -> 4.5 °C")) << text.Out.toStdString();
  EXPECT_TRUE(text.Out.contains("(nothing was sent): ")) << text.Out.toStdString();
  EXPECT_TRUE(text.Out.contains("R11\t")) << "a left-out row the file changes is named";
  EXPECT_TRUE(WrittenRegisters(FSim).empty());
}

// Only the rows that differ go (and the application menu, which every write of this
// software sets first); the I/O tables the controller holds already stay unsent. The
// log gets one entry with the device's values before.
TEST_F(CliWritesTest, OnlyChangedSendsOnlyTheDifferingRowsAndLogsOldAndNew) {
  StartSim();
  const QString file = EditedFactoryFile({{"T03", 45}, {"B02", 100}});
  FSim.ClearLog();
  const TRun r = Cli(QStringList{"write", file, "--only-changed"} + FLink);
  ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
  std::multiset<int> sent = WrittenRegisters(FSim);
  sent.erase(3470);  // the application menu
  EXPECT_EQ(sent, (std::multiset<int>{Register(rdc210::T03), Register(rdc210::B02)}));
  EXPECT_EQ(SimRegister(Register(rdc210::T03)), 45);

  const QStringList lines = LogLines();
  ASSERT_EQ(lines.size(), 1);
  const json e = json::parse(lines[0].toStdString());
  EXPECT_EQ(e["family"], "RDC210");
  EXPECT_EQ(e["serial"], "65538");
  EXPECT_EQ(e["result"], "written");
  EXPECT_TRUE(e["verified"].is_null());
  ASSERT_EQ(e["rows"].size(), 2u);
  EXPECT_EQ(e["rows"][0], (json{{"code", "T03"}, {"caption", "Ther. reference"}, {"unit", "°C"}, {"old", "2.0"}, {"new", "4.5"}}));
  EXPECT_EQ(e["file"], "edited.kvset");
  EXPECT_FALSE(lines[0].contains(QLatin1String("\"958\"")) || lines[0].contains(QLatin1String("assword")))
      << "no password in the log";

  // Nothing differs any more: a second such write sends no row.
  FSim.ClearLog();
  ASSERT_EQ(Cli(QStringList{"write", file, "--only-changed"} + FLink).Status, 0);
  sent = WrittenRegisters(FSim);
  sent.erase(3470);
  EXPECT_TRUE(sent.empty());
}

// A controller that keeps at most 6.0 °C as its high air alarm: the proof lists that row
// with both values, the command ends with status 5, and the log holds the difference.
// The log command then finds the writes by serial number and day and reports a line cut
// by a crash.
TEST_F(CliWritesTest, VerifyListsTheRowTheControllerDidNotTake) {
  StartSim({"--fault", QStringLiteral("0:clamp:60@%1").arg(Register(rdc210::B02))});
  const QString file = EditedFactoryFile({{"T03", 45}, {"B02", 100}});
  const TRun r = Cli(QStringList{"write", file, "--verify"} + FLink);
  EXPECT_EQ(r.Status, 5) << r.Err.toStdString();
  EXPECT_TRUE(r.Out.contains("B02\tHigh air alarm: written 10.0 °C, read 6.0 °C")) << r.Out.toStdString();
  EXPECT_TRUE(r.Out.contains("Written; 1 row differs")) << r.Out.toStdString();
  EXPECT_FALSE(r.Out.contains("T03\t")) << "rows the controller took are not listed";

  const TRun j = Cli(QStringList{"--json", "write", file, "--verify"} + FLink);
  EXPECT_EQ(j.Status, 5);
  const json doc = j.Json();
  EXPECT_FALSE(doc["verified"].get<bool>());
  ASSERT_EQ(doc["differences"].size(), 1u);
  EXPECT_EQ(doc["differences"][0]["code"], "B02");
  EXPECT_EQ(doc["differences"][0]["read"], "6.0");

  QStringList lines = LogLines();
  ASSERT_EQ(lines.size(), 2);
  const json e = json::parse(lines[0].toStdString());
  EXPECT_FALSE(e["verified"].get<bool>());
  EXPECT_EQ(e["differences"][0], (json{{"code", "B02"}, {"caption", "High air alarm"}, {"unit", "°C"},
                                       {"written", "10.0"}, {"read", "6.0"}}));
  // A plain write did not read the device first: no old values.
  EXPECT_TRUE(e["rows"][0]["old"].is_null());

  // A crash cut the log in the middle of a line.
  {
    QFile f(FData.File(QStringLiteral("WriteLog.jsonl")));
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(lines[1].left(lines[1].size() / 2).toUtf8());
  }
  const TRun log = Cli({"--json", "log", "--serial", "65538", "--since", QDate::currentDate().toString(Qt::ISODate)});
  ASSERT_EQ(log.Status, 0) << log.Err.toStdString();
  const json l = log.Json();
  EXPECT_EQ(l["entries"].size(), 2u);
  ASSERT_EQ(l["problems"].size(), 1u);
  EXPECT_EQ(l["problems"][0].get<std::string>().rfind("line 3: ", 0), 0u) << l["problems"][0];
  EXPECT_TRUE(log.Err.contains("line 3: ")) << log.Err.toStdString();
  EXPECT_EQ(Cli({"--json", "log", "--serial", "65539"}).Json()["entries"].size(), 0u);
  EXPECT_EQ(Cli({"--json", "log", "--until", QDate::currentDate().addDays(-1).toString(Qt::ISODate)}).Json()["entries"].size(), 0u);
  const TRun text = Cli({"log"});
  EXPECT_TRUE(text.Out.contains("B02\tHigh air alarm: ? -> 10.0 °C (read back: 6.0 °C)")) << text.Out.toStdString();
  EXPECT_EQ(Cli({"log", "--since", "14.3.2026"}).Status, 2);
}

}  // namespace
}  // namespace kv
