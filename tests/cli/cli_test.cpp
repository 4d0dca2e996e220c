// SPDX-License-Identifier: GPL-3.0-or-later
// kelvanto-cli end to end: the program against the simulated controllers over loopback
// TCP and over a pseudo-terminal pair, with real files.
#include <gtest/gtest.h>
#include <modbus.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "base/ini_file.h"
#include "devices/rdc210/rdc210_catalogue.h"
#include "devices/qva/qva_catalogue.h"
#include "devices/qva/qva_labels.h"
#include "devices/qva/qva_update_mode.h"
#include "devices/qva/qva_pages.h"
#include "devices/rdc210/rdc210_pages.h"
#include "tests/cli/cli_run.h"
#include "tests/support/test_support.h"

namespace kv {
namespace {

using json = nlohmann::json;

using test::Cli;
using test::TRun;

int Register(int label) { return rdc210::ParameterRows()[size_t(label)].Register; }

// The write requests of the log, as "fc start count" without the device id.
QStringList Writes(const test::TDevSim& sim) {
  QStringList out;
  for (const QString& r : sim.Requests())
    if (r.contains(QLatin1String("fc=6")) || r.contains(QLatin1String("fc=16"))) out << r.section(QLatin1Char(' '), 1);
  return out;
}

int WriteStart(const QString& w) {
  static const QRegularExpression re(QStringLiteral("start=(\\d+)"));
  return re.match(w).captured(1).toInt();
}

// Sets a row's value in a configuration file (device 0) as the register word.
void SetInFile(const QString& file, const char* code, int word) {
  TIniFile ini;
  ini.SetText(test::ReadLines(file).join('\n').toStdString());
  ini.WriteInteger("Properties_0_Parameters", code, word);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(QByteArray::fromStdString(ini.GetText()));
}

// The position of an I/O function in its table, as configuration files count it.
int IOPosition(rdc210::TIOTable table, const char* name) {
  const auto& rows = rdc210::IORows(table);
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].Name == QLatin1String(name)) return int(i);
  return -1;
}

// Rewrites a configuration file through the INI class.
void EditFile(const QString& file, const std::function<void(TIniFile&)>& edit) {
  TIniFile ini;
  ini.SetText(test::ReadLines(file).join('\n').toStdString());
  edit(ini);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(QByteArray::fromStdString(ini.GetText()));
}

// The function on each I/O channel that `show` reports ("Digital output 5" -> "LFPULVA").
std::map<std::string, std::string> ChannelFunctions(const json& show) {
  std::map<std::string, std::string> out;
  for (const auto& r : show["io"]) out[r["channel"].get<std::string>()] = r["function"].get<std::string>();
  return out;
}

std::set<std::string> DifferingCodes(const json& doc) {
  std::set<std::string> out;
  for (const auto& r : doc["parameters"])
    if (r["differs"].get<bool>()) out.insert(r["code"].get<std::string>());
  return out;
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("KELVANTO_DEVSIM_COMMISSIONING_PASSWORD", "123");
    qputenv("KV_TEST_GOOD_PASSWORD", "123");
    qputenv("KV_TEST_BAD_PASSWORD", "124");
    qputenv("KELVANTO_DEVSIM_SERVICE_PASSWORD", "20240917");
    qputenv("KV_TEST_SERVICE_PASSWORD", "20240917");
    qputenv("KV_TEST_BAD_SERVICE_PASSWORD", "20240918");
  }
  // A simulated QVA on a free loopback port, logging requests; it starts at the lowest
  // access level.
  void StartQva(const char* version = "15.21") {
    QString err;
    ASSERT_TRUE(FSim.Start({"--tcp", "127.0.0.1:0", "--family", "qva", "--version", version, "--freeze", "--log",
                            FSim.LogFile()},
                           1, &err))
        << err.toStdString();
    FLink = {"--tcp", QStringLiteral("127.0.0.1:%1").arg(FSim.TcpPort())};
  }
  // A simulated RDC210 of the given software on a free loopback port, logging requests.
  void StartTcp(const char* version) {
    QString err;
    ASSERT_TRUE(FSim.Start({"--tcp", "127.0.0.1:0", "--family", "rdc210", "--version", version, "--freeze", "--log",
                            FSim.LogFile()},
                           1, &err))
        << err.toStdString();
    FLink = {"--tcp", QStringLiteral("127.0.0.1:%1").arg(FSim.TcpPort())};
  }
  // The simulated controller's main switch, set behind the program's back.
  void SetMainSwitch(bool on) {
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", FSim.TcpPort());
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(modbus_connect(ctx), 0);
    modbus_set_slave(ctx, 255);
    EXPECT_EQ(modbus_write_register(ctx, Register(rdc210::M01), on ? 1 : 0), 1);
    modbus_close(ctx);
    modbus_free(ctx);
  }

  test::TTempDir FDir;
  test::TDevSim FSim;
  QStringList FLink;
};

TEST_F(CliTest, BadInputGivesItsExitStatusAndOneLine) {
  const QString notConfig = FDir.Write("notes.kvset", "shopping list\nmilk\n");
  const QString config = FDir.Write("empty.kvset", "[General]\nPanelCount=1\nDeviceType_str=dtRDC210\n");
  struct {
    QStringList Args;
    int Status;
  } cases[] = {
      {{"show", notConfig}, 3},
      {{"diff", notConfig, config}, 3},
      {{"show", FDir.File("missing.kvset")}, 3},
      {{"diagram", notConfig, "--out", FDir.File("x.pdf")}, 3},
      {{"frobnicate"}, 2},
      {{"show"}, 2},
      {{"show", config, "--device", "3"}, 2},
      {{"show", config, "--param", "XYZ"}, 2},
      {{"write", config, "--tcp", "127.0.0.1:1"}, 2},  // no --password-env
      {{"identify"}, 2},                               // no link
      {{"identify", "--serial", "/dev/null", "--parity", "mark"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    const TRun r = Cli(c.Args);
    EXPECT_EQ(r.Status, c.Status) << r.Err.toStdString();
    EXPECT_EQ(r.Err.trimmed().count('\n'), 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.startsWith("kelvanto-cli: ")) << r.Err.toStdString();
  }
  // The file concerned is named, and --json reports the failure as a document.
  const TRun r = Cli({"--json", "show", notConfig});
  EXPECT_TRUE(r.Err.contains(notConfig));
  EXPECT_EQ(r.Json()["exit_status"], 3);
  EXPECT_NE(r.Json()["error"].get<std::string>().find("notes.kvset"), std::string::npos);
  EXPECT_EQ(Cli({"--help"}).Status, 0);
  EXPECT_TRUE(Cli({"write", "--help"}).Out.contains("--turn-off-main-switch"));
}

TEST_F(CliTest, WriteThenReadGivesBackTheWrittenValues) {
  StartTcp("2.05");
  const TRun id = Cli(QStringList{"--json", "identify"} + FLink);
  ASSERT_EQ(id.Status, 0) << id.Err.toStdString();
  EXPECT_EQ(id.Json()["family"], "rdc210");
  EXPECT_EQ(id.Json()["software_version"], "2.05");

  const QString before = FDir.File("before.kvset"), edited = FDir.File("edited.kvset"), after = FDir.File("after.kvset");
  ASSERT_EQ(Cli(QStringList{"read", "--out", before} + FLink).Status, 0);
  QFile::copy(before, edited);
  SetInFile(edited, "T03", 35);  // 3.5 °C
  SetInFile(edited, "D53", 45);
  SetInFile(edited, "G11", 77);  // connection settings never go with a global write
  FSim.ClearLog();
  const TRun w = Cli(QStringList{"write", edited, "--password-env", "KV_TEST_GOOD_PASSWORD"} + FLink);
  ASSERT_EQ(w.Status, 0) << w.Err.toStdString();

  // The application menu is set to "user" first, then the priority rows go, each alone;
  // nothing touches the connection settings, the passwords or the commands.
  const QStringList writes = Writes(FSim);
  ASSERT_FALSE(writes.isEmpty());
  EXPECT_EQ(writes[0], "fc=6 start=3470 count=1");
  std::set<int> priorityRegs;
  for (int l : rdc210::kPriorityRows) priorityRegs.insert(Register(l));
  int leading = 1;
  while (leading < writes.size() && priorityRegs.count(WriteStart(writes[leading]))) {
    EXPECT_TRUE(writes[leading].startsWith("fc=6")) << writes[leading].toStdString();
    ++leading;
  }
  EXPECT_GE(leading, 3);  // R01 and D1A exist on every controller
  for (int i = leading; i < writes.size(); ++i) EXPECT_FALSE(priorityRegs.count(WriteStart(writes[i])));
  std::set<int> forbidden;
  for (int l : {rdc210::G09, rdc210::G11, rdc210::G12, rdc210::G13, rdc210::G14, rdc210::D10, rdc210::M01})
    forbidden.insert(Register(l));
  for (const QString& wr : writes) {
    const int start = WriteStart(wr), count = wr.section("count=", 1).toInt();
    for (int a = start; a < start + count; ++a) EXPECT_FALSE(forbidden.count(a)) << wr.toStdString();
  }

  ASSERT_EQ(Cli(QStringList{"read", "--out", after} + FLink).Status, 0);
  const TRun same = Cli({"--json", "diff", edited, after});
  EXPECT_EQ(same.Status, 0) << same.Out.toStdString();
  const TRun changed = Cli({"--json", "diff", before, after});
  EXPECT_EQ(changed.Status, 4);
  EXPECT_EQ(DifferingCodes(changed.Json()), (std::set<std::string>{"T03", "D53"}));
  // Differing rows are marked in the text form too.
  const TRun text = Cli({"diff", before + ":0", after});
  EXPECT_TRUE(text.Out.contains(QRegularExpression("^\\* T03\\t", QRegularExpression::MultilineOption)));
  EXPECT_TRUE(text.Out.contains(QRegularExpression("^  T04\\t", QRegularExpression::MultilineOption)));

  const TRun show = Cli({"--json", "show", after, "--param", "T03"});
  ASSERT_EQ(show.Status, 0);
  EXPECT_EQ(show.Json()["parameters"][0]["value"], "3.5 °C");
}

TEST_F(CliTest, WrongPasswordAndMainSwitchOnWriteNothing) {
  StartTcp("1.60");
  const QString file = FDir.File("a.kvset");
  ASSERT_EQ(Cli(QStringList{"read", "--out", file} + FLink).Status, 0);

  FSim.ClearLog();
  const TRun bad = Cli(QStringList{"write", file, "--password-env", "KV_TEST_BAD_PASSWORD"} + FLink);
  EXPECT_EQ(bad.Status, 1);
  EXPECT_TRUE(bad.Err.contains("Invalid commissioning password")) << bad.Err.toStdString();
  EXPECT_TRUE(Writes(FSim).isEmpty()) << Writes(FSim).join('\n').toStdString();
  EXPECT_FALSE(bad.Err.contains("124"));  // the password is never shown

  SetMainSwitch(true);
  FSim.ClearLog();
  const TRun on = Cli(QStringList{"write", file, "--password-env", "KV_TEST_GOOD_PASSWORD"} + FLink);
  EXPECT_EQ(on.Status, 1);
  EXPECT_TRUE(on.Err.contains("Main switch on the RDC 210 device is On")) << on.Err.toStdString();
  EXPECT_TRUE(Writes(FSim).isEmpty());

  FSim.ClearLog();
  const TRun off = Cli(QStringList{"write", file, "--password-env", "KV_TEST_GOOD_PASSWORD", "--turn-off-main-switch"} + FLink);
  EXPECT_EQ(off.Status, 0) << off.Err.toStdString();
  const QStringList writes = Writes(FSim);
  ASSERT_FALSE(writes.isEmpty());
  EXPECT_EQ(writes.front(), QStringLiteral("fc=6 start=%1 count=1").arg(Register(rdc210::M01)));
}

// From 1.60 on the application menu is set to "user" before anything else is written
// (older controllers have no such register: see the RTU test at 1.50).
TEST_F(CliTest, ApplicationMenuIsSetFirstFrom160) {
  StartTcp("1.60");
  const QString file = FDir.File("a.kvset");
  ASSERT_EQ(Cli(QStringList{"read", "--out", file} + FLink).Status, 0);
  FSim.ClearLog();
  const TRun w = Cli(QStringList{"write", file, "--password-env", "KV_TEST_GOOD_PASSWORD"} + FLink);
  EXPECT_EQ(w.Status, 0) << w.Err.toStdString();
  const QStringList writes = Writes(FSim);
  ASSERT_GE(writes.size(), 2);
  EXPECT_EQ(writes[0], "fc=6 start=3470 count=1");
  EXPECT_EQ(WriteStart(writes[1]), Register(rdc210::R01));
}

TEST_F(CliTest, DiagramOfAReadConfiguration) {
  StartTcp("2.05");
  const QString file = FDir.File("a.kvset"), pdf = FDir.File("wiring.pdf");
  ASSERT_EQ(Cli(QStringList{"read", "--out", file} + FLink).Status, 0);
  const TRun r = Cli({"--json", "diagram", file, "--out", pdf});
  ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
  QFile f(pdf);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.read(5).startsWith("%PDF"));
}

TEST_F(CliTest, RecordAndExportGiveOneRowPerSample) {
  StartTcp("2.05");
  const QString acq = FDir.File("cold room.kvacq"), csv = FDir.File("cold room.csv");
  const TRun rec = Cli(QStringList{"--json", "record", "--params", "S02,S03,S16", "--interval-ms", "100", "--samples",
                                   "7", "--out", acq} +
                       FLink);
  ASSERT_EQ(rec.Status, 0) << rec.Err.toStdString();
  EXPECT_EQ(rec.Json()["samples"], 7);
  ASSERT_EQ(Cli({"export-csv", acq, "--out", csv, "--delimiter", "comma", "--time", "sample"}).Status, 0);
  const QStringList lines = test::ReadLines(csv);
  ASSERT_EQ(lines.size(), 1 + 7);
  EXPECT_TRUE(lines[0].startsWith("Time,")) << lines[0].toStdString();
  EXPECT_EQ(lines[0].count(','), 3);
  EXPECT_EQ(Cli({"export-csv", FDir.Write("x.kvacq", "rubbish"), "--out", csv}).Status, 3);
}

// Over RTU on a pseudo-terminal pair: the scan finds exactly the devices there, and a
// write of one of them reads back.
TEST_F(CliTest, RtuScanReadAndWrite) {
  test::TPtyPair pty;
  QString err;
  ASSERT_TRUE(pty.Start(&err)) << err.toStdString();
  ASSERT_TRUE(FSim.Start({"--family", "rdc210", "--version", "1.50", "--freeze", "--id", "2,4", "--serial", pty.A(),
                          "--parity", "N", "--log", FSim.LogFile()},
                         1, &err))
      << err.toStdString();
  const QStringList link{"--serial", pty.B(), "--parity", "none", "--timeout", "300"};
  const TRun scan = Cli(QStringList{"--json", "scan", "--from", "1", "--to", "5"} + link);
  ASSERT_EQ(scan.Status, 0) << scan.Err.toStdString();
  const json doc = scan.Json();
  std::vector<std::string> found;
  for (const auto& d : doc["devices"]) found.push_back(d["address"]);
  EXPECT_EQ(found, (std::vector<std::string>{"2", "4"}));

  const QString a = FDir.File("a.kvset"), b = FDir.File("b.kvset");
  ASSERT_EQ(Cli(QStringList{"read", "--id", "4", "--out", a} + link).Status, 0);
  SetInFile(a, "T03", -15);
  FSim.ClearLog();
  const TRun w = Cli(QStringList{"write", a, "--id", "4", "--password-env", "KV_TEST_GOOD_PASSWORD"} + link);
  ASSERT_EQ(w.Status, 0) << w.Err.toStdString();
  for (const QString& wr : Writes(FSim)) EXPECT_NE(WriteStart(wr), 3470) << "no application menu below 1.60";
  ASSERT_EQ(Cli(QStringList{"read", "--id", "4", "--out", b} + link).Status, 0);
  EXPECT_EQ(Cli({"diff", a, b}).Status, 0);
  // The other controller kept its settings.
  ASSERT_EQ(Cli(QStringList{"read", "--id", "2", "--out", b} + link).Status, 0);
  EXPECT_EQ(DifferingCodes(Cli({"--json", "diff", a, b}).Json()), (std::set<std::string>{"T03"}));
}

// ---- QVA ----

// The register of a QVA row.
int QvaRegister(int label) { return qva::ParameterRows()[size_t(label)].Register; }

// The parameter section of a configuration file, key by key.
std::map<std::string, std::string> ParameterSection(const QString& file) {
  TIniFile ini;
  ini.SetText(test::ReadLines(file).join('\n').toStdString());
  std::map<std::string, std::string> out;
  for (const std::string& kv : ini.ReadSectionValues("Properties_0_Parameters")) {
    const size_t eq = kv.find('=');
    out[kv.substr(0, eq)] = eq == std::string::npos ? std::string() : kv.substr(eq + 1);
  }
  return out;
}

// Read, change, write, read again: the changed settings come back, the connection
// settings stay as the device had them, the write ends with "Previously configured" := 1,
// and the service password appears nowhere. The read file then travels through the
// exchange file of the mobile app and back.
TEST_F(CliTest, QvaWriteThenReadAndMobileRoundTrip) {
  StartQva();
  const TRun id = Cli(QStringList{"identify"} + FLink);
  ASSERT_EQ(id.Status, 0) << id.Err.toStdString();
  EXPECT_TRUE(id.Out.contains("Production date: ")) << id.Out.toStdString();
  EXPECT_TRUE(id.Out.contains("Device type: ")) << id.Out.toStdString();

  const QString before = FDir.File("before.kvset"), edited = FDir.File("edited.kvset"), after = FDir.File("after.kvset");
  const TRun r = Cli(QStringList{"--json", "read", "--family", "qva", "--out", before, "--password-env",
                                 "KV_TEST_SERVICE_PASSWORD"} +
                     FLink);
  ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
  EXPECT_EQ(r.Json()["family"], "qva");
  QFile saved(before);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_TRUE(saved.readAll().contains("DeviceType_str=dtQVA"));
  QFile::copy(before, edited);
  SetInFile(edited, "ID29", 7);     // boost delay, min
  SetInFile(edited, "ID56", 80);    // backlight, %
  SetInFile(edited, "ID115", 5020); // Ethernet port: a connection setting
  SetInFile(edited, "ID58", 9);     // Modbus network address: a connection setting
  FSim.ClearLog();
  const TRun w = Cli(QStringList{"write", edited, "--password-env", "KV_TEST_SERVICE_PASSWORD"} + FLink);
  ASSERT_EQ(w.Status, 0) << w.Err.toStdString();
  for (const TRun* run : {&r, &w}) EXPECT_FALSE((run->Out + run->Err).contains("20240917"));

  const QStringList writes = Writes(FSim);
  ASSERT_GE(writes.size(), 2);
  EXPECT_EQ(writes.back(), QStringLiteral("fc=6 start=%1 count=1").arg(QvaRegister(qva::ID102)));
  for (const QString& wr : writes) {
    const int start = WriteStart(wr), end = start + wr.section("count=", 1).toInt() - 1;
    EXPECT_TRUE(end < 3100 || start > 3104) << "RS-485 block: " << wr.toStdString();
    EXPECT_TRUE(end < 3180 || start > 3187) << "Ethernet block: " << wr.toStdString();
  }

  // The device still grants service access from the write: it asks for no password, so
  // none is needed and none is sent.
  FSim.ClearLog();
  const TRun again = Cli(QStringList{"read", "--out", after} + FLink);
  ASSERT_EQ(again.Status, 0) << again.Err.toStdString();
  EXPECT_TRUE(Writes(FSim).isEmpty());
  EXPECT_EQ(DifferingCodes(Cli({"--json", "diff", before, after}).Json()),
            (std::set<std::string>{"ID29", "ID56", "ID102"}));
  // The connection settings kept the device's values (the address is a connection setting
  // that the comparison leaves out, like the write).
  EXPECT_EQ(DifferingCodes(Cli({"--json", "diff", edited, after}).Json()), (std::set<std::string>{"ID115", "ID102"}));
  EXPECT_EQ(ParameterSection(after)["ID58"], ParameterSection(before)["ID58"]);

  // Mobile export, then import into a changed copy: every exported row is restored.
  const QString mobile = FDir.File("tank 3.kelvantomobile"), copy = FDir.File("copy.kvset");
  const TRun ex = Cli({"--json", "mobile-export", after, "--out", mobile});
  ASSERT_EQ(ex.Status, 0) << ex.Err.toStdString();
  const json exchange = json::parse(test::ReadLines(mobile).join('\n').toStdString());
  EXPECT_EQ(exchange["title"], "tank 3.kelvantomobile");
  EXPECT_EQ(exchange["parameters"].size(), ex.Json()["parameters"].get<size_t>());
  EXPECT_EQ(exchange["parameters"]["29"], "7");
  QFile::copy(after, copy);
  SetInFile(copy, "ID29", 3);
  SetInFile(copy, "ID53", 0x4142);  // the name "AB"
  SetInFile(copy, "ID114a", 0x0203);
  ASSERT_EQ(ParameterSection(copy).size(), ParameterSection(after).size());
  const TRun im = Cli({"mobile-import", mobile, "--into", copy});
  ASSERT_EQ(im.Status, 0) << im.Err.toStdString();
  EXPECT_EQ(ParameterSection(copy), ParameterSection(after));
}

// A refused service password, a missing one and software newer than supported: nothing is
// written (beyond the password itself) and no file is made, one line says why, and the password is
// never shown.
TEST_F(CliTest, QvaRefusesWithoutServiceAccessOrForNewerSoftware) {
  StartQva();
  const QString file = FDir.File("factory.kvset");
  // A configuration of factory settings, made without a device.
  const QString minimal = FDir.Write("m.kelvantomobile",
                                     R"({"firmwareVersionMajor": 15, "firmwareVersionMinor": 21, "parameters": {"29": "5"}})");
  ASSERT_EQ(Cli({"mobile-import", minimal, "--into", file}).Status, 0);

  struct {
    QStringList Args;
    int Status;
    const char* Says;
  } cases[] = {
      {{"write", file, "--password-env", "KV_TEST_BAD_SERVICE_PASSWORD"}, 1, "did not accept the service password"},
      {{"read", "--out", FDir.File("r.kvset"), "--password-env", "KV_TEST_BAD_SERVICE_PASSWORD"}, 1,
       "nothing was read"},
      {{"read", "--out", FDir.File("r.kvset")}, 2, "--password-env"},
      {{"write", file, "--password-env", "KV_TEST_UNSET_VARIABLE"}, 2, "KV_TEST_UNSET_VARIABLE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    FSim.ClearLog();
    const TRun r = Cli(c.Args + FLink);
    EXPECT_EQ(r.Status, c.Status) << r.Err.toStdString();
    // One error line (progress lines may stand before it).
    EXPECT_EQ(r.Err.count("kelvanto-cli: "), 1) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains(c.Says)) << r.Err.toStdString();
    EXPECT_FALSE((r.Out + r.Err).contains("2024091")) << "a password was shown";
    for (const QString& wr : Writes(FSim))
      EXPECT_EQ(WriteStart(wr), qva::kServicePasswordRegister) << wr.toStdString();
  }
  EXPECT_FALSE(QFile::exists(FDir.File("r.kvset")));

  FSim.Stop();
  StartQva("15.22");
  FSim.ClearLog();
  const TRun newer = Cli(QStringList{"write", file, "--password-env", "KV_TEST_SERVICE_PASSWORD"} + FLink);
  EXPECT_EQ(newer.Status, 1);
  EXPECT_TRUE(newer.Err.contains("Device software newer than expected")) << newer.Err.toStdString();
  EXPECT_TRUE(Writes(FSim).isEmpty());
}

// Exchange files that cannot be taken change nothing and give exit status 3 with one line.
TEST_F(CliTest, BadExchangeFilesChangeNothing) {
  const QString good = FDir.Write("good.kelvantomobile",
                                  R"({"firmwareVersionMajor": 14, "firmwareVersionMinor": 99, "parameters": {"29": "9"}})");
  const QString qvaFile = FDir.File("q.kvset");
  ASSERT_EQ(Cli({"mobile-import", good, "--into", qvaFile}).Status, 0);
  const auto kept = ParameterSection(qvaFile);
  EXPECT_EQ(kept.at("ID29"), "9");
  const QString rdcFile = FDir.Write("rdc.kvset", "[General]\nPanelCount=1\nDeviceType_str=dtRDC210\n");
  const struct {
    QStringList Args;
    const char* Says;
  } cases[] = {
      {{"mobile-import", FDir.Write("cut.kelvantomobile", R"({"firmwareVersionMajor": 15, "parame)"), "--into", qvaFile},
       "cut.kelvantomobile"},
      {{"mobile-import",
        FDir.Write("newer.kelvantomobile", R"({"firmwareVersionMajor": 15, "firmwareVersionMinor": 22, "parameters": {}})"),
        "--into", qvaFile},
       "not supported by current version"},
      {{"mobile-import", FDir.Write("list.kelvantomobile", R"({"firmwareVersionMajor": 15, "firmwareVersionMinor": 1,
         "parameters": [1, 2]})"), "--into", qvaFile},
       "No valid parameters"},
      {{"mobile-import", good, "--into", rdcFile}, "rdc.kvset"},
      {{"mobile-export", rdcFile, "--out", FDir.File("x.kelvantomobile")}, "rdc.kvset"},
      {{"mobile-export", qvaFile, "--out", FDir.File("no such folder/x.kelvantomobile")}, "x.kelvantomobile"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    const TRun r = Cli(c.Args);
    EXPECT_EQ(r.Status, 3) << r.Err.toStdString();
    EXPECT_EQ(r.Err.trimmed().count('\n'), 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains(c.Says)) << r.Err.toStdString();
  }
  EXPECT_EQ(ParameterSection(qvaFile), kept);
}

// Over RTU: service access, a write and a read back.
TEST_F(CliTest, QvaOverRtu) {
  test::TPtyPair pty;
  QString err;
  ASSERT_TRUE(pty.Start(&err)) << err.toStdString();
  ASSERT_TRUE(FSim.Start({"--family", "qva", "--version", "15.21", "--freeze", "--id", "3", "--serial", pty.A(),
                          "--parity", "N"},
                         1, &err))
      << err.toStdString();
  const QStringList link{"--serial", pty.B(), "--parity", "none", "--id", "3", "--timeout", "300",
                         "--password-env", "KV_TEST_SERVICE_PASSWORD"};
  const QString a = FDir.File("a.kvset"), b = FDir.File("b.kvset");
  ASSERT_EQ(Cli(QStringList{"read", "--out", a} + link).Status, 0);
  SetInFile(a, "ID234", 180);  // service interval, days
  const TRun w = Cli(QStringList{"write", a} + link);
  ASSERT_EQ(w.Status, 0) << w.Err.toStdString();
  ASSERT_EQ(Cli(QStringList{"read", "--out", b} + link).Status, 0);
  EXPECT_EQ(DifferingCodes(Cli({"--json", "diff", a, b}).Json()), (std::set<std::string>{"ID102"}));
}

// A controller that answers every request, but slower than the command may wait: the
// write reports failure, names the step, and sends nothing more once it gave up.
TEST_F(CliTest, WriteThatDoesNotFinishInTimeIsNoSuccess) {
  StartTcp("2.05");
  const QString file = FDir.File("a.kvset");
  ASSERT_EQ(Cli(QStringList{"read", "--out", file} + FLink).Status, 0);
  FSim.Stop();
  QString err;
  ASSERT_TRUE(FSim.Start({"--tcp", "127.0.0.1:0", "--family", "rdc210", "--version", "2.05", "--freeze", "--log",
                          FSim.LogFile(), "--fault", "0:delay:150"},
                         1, &err))
      << err.toStdString();
  FLink = {"--tcp", QStringLiteral("127.0.0.1:%1").arg(FSim.TcpPort())};
  const TRun w = Cli(QStringList{"write", file, "--password-env", "KV_TEST_GOOD_PASSWORD", "--max-wait", "1500"} + FLink);
  EXPECT_EQ(w.Status, 1) << w.Err.toStdString();
  EXPECT_FALSE(w.Out.contains("Wrote")) << w.Out.toStdString();
  EXPECT_TRUE(w.Err.contains("did not finish within 1500 ms")) << w.Err.toStdString();
  // The I/O tables, queued behind the parameters, never went out.
  for (const QString& wr : Writes(FSim)) EXPECT_LT(WriteStart(wr), 5120) << wr.toStdString();
}

// A file with settings but no I/O sections, written to a 1.59 controller with a pulse
// valve and a defrost sensor in use: the default assignment for those settings and that
// software goes out in full. A file whose assignment cannot be written sends nothing.
TEST_F(CliTest, WriteIsPlannedBeforeAnythingIsSent) {
  StartTcp("1.59");
  const QString file = FDir.File("a.kvset"), back = FDir.File("back.kvset");
  ASSERT_EQ(Cli(QStringList{"read", "--out", file} + FLink).Status, 0);
  EditFile(file, [](TIniFile& ini) {
    for (const char* s : {"IO_DI", "IO_DO", "IO_AI", "IO_AO"}) ini.EraseSection(std::string("Properties_0_") + s);
    ini.WriteInteger("Properties_0_Parameters", "R01", 2);  // DX
    ini.WriteInteger("Properties_0_Parameters", "R2B", 4);  // pulse valve: a solid-state relay
    ini.WriteInteger("Properties_0_Parameters", "D1A", 1);
    ini.WriteInteger("Properties_0_Parameters", "D40", 2);  // defrost ends by temperature
  });
  const TRun w = Cli(QStringList{"write", file, "--password-env", "KV_TEST_GOOD_PASSWORD"} + FLink);
  ASSERT_EQ(w.Status, 0) << w.Err.toStdString();
  ASSERT_EQ(Cli(QStringList{"read", "--out", back} + FLink).Status, 0);
  const TRun show = Cli({"--json", "show", back});
  ASSERT_EQ(show.Status, 0) << show.Err.toStdString();
  const auto io = ChannelFunctions(show.Json());
  EXPECT_EQ(io.at("Digital output 5"), "LFPULVA");
  int defrostSensors = 0;
  for (const auto& [channel, function] : io) defrostSensors += function == "Defrost temp";
  EXPECT_EQ(defrostSensors, 1);

  // The relay function on channel 0, as files of earlier versions of this program hold it.
  struct {
    const char* Name;
    std::function<void(TIniFile&)> Edit;
    const char* Says;
  } cases[] = {
      {"no channel",
       [](TIniFile& ini) {
         ini.WriteInteger("Properties_0_IO_DO", "PhysAddr_" + std::to_string(IOPosition(rdc210::iotDigitalOut, "DO_LL4")),
                          0);
       },
       "\"LFPULVA\" (DO_LL4) is in use but has no channel"},
      {"a layout of other software",
       [](TIniFile& ini) { ini.WriteInteger("Properties_0_IO_AI", "PhysAddr_26", -1); },
       "made for other controller software"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString bad = FDir.File(QStringLiteral("bad.kvset"));
    QFile::remove(bad);
    ASSERT_TRUE(QFile::copy(back, bad));
    EditFile(bad, c.Edit);
    FSim.ClearLog();
    const TRun r = Cli(QStringList{"write", bad, "--password-env", "KV_TEST_GOOD_PASSWORD"} + FLink);
    EXPECT_EQ(r.Status, 3) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains(c.Says)) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains("nothing was written")) << r.Err.toStdString();
    EXPECT_TRUE(Writes(FSim).isEmpty()) << Writes(FSim).join('\n').toStdString();
  }
}

// Dozens of failed requests give one line naming the first cause; --verbose lists every
// one, and the JSON error holds no line break.
TEST_F(CliTest, DeviceErrorsAreOneLineUnlessVerbose) {
  QString err;
  ASSERT_TRUE(FSim.Start({"--tcp", "127.0.0.1:0", "--family", "rdc210", "--version", "2.05", "--freeze", "--fault",
                          "0:exception:4@3000-3999"},
                         1, &err))
      << err.toStdString();
  FLink = {"--tcp", QStringLiteral("127.0.0.1:%1").arg(FSim.TcpPort())};
  const QStringList read = QStringList{"read", "--out", FDir.File("a.kvset")} + FLink;
  const TRun plain = Cli(read);
  EXPECT_EQ(plain.Status, 1);
  const QStringList lines = plain.Err.trimmed().split('\n').filter("kelvanto-cli: ");
  ASSERT_EQ(lines.size(), 1) << plain.Err.toStdString();
  EXPECT_TRUE(plain.Err.endsWith(lines[0] + '\n')) << "the error line comes last";
  EXPECT_TRUE(lines[0].contains("more; --verbose lists them")) << lines[0].toStdString();

  const TRun verbose = Cli(QStringList{"--verbose"} + read);
  EXPECT_EQ(verbose.Status, 1);
  const QString details = verbose.Err.section(lines[0], 1);
  EXPECT_GT(details.count("\n  "), 5) << verbose.Err.toStdString();

  const TRun doc = Cli(QStringList{"--json", "--verbose"} + read);
  ASSERT_EQ(doc.Status, 1);
  const json j = doc.Json();
  EXPECT_EQ(j["error"].get<std::string>().find('\n'), std::string::npos);
  EXPECT_GT(j["errors"].size(), 5u);
  for (const auto& e : j["errors"]) EXPECT_EQ(e.get<std::string>().find('\n'), std::string::npos);
  EXPECT_EQ(Cli(QStringList{"--json"} + read).Json().count("errors"), 0u);
}

// Control characters from a file (a QVA name holding ESC, a line break and a C1 control)
// reach the terminal escaped; the JSON form keeps the text.
TEST_F(CliTest, ControlCharactersAreShownEscaped) {
  const QString minimal = FDir.Write("m.kelvantomobile",
                                     R"({"firmwareVersionMajor": 15, "firmwareVersionMinor": 21, "parameters": {"29": "5"}})");
  const QString file = FDir.File("q.kvset");
  ASSERT_EQ(Cli({"mobile-import", minimal, "--into", file}).Status, 0);
  SetInFile(file, "ID53", 0x411B);   // "A" ESC
  SetInFile(file, "ID53a", 0x0A42);  // line break "B"
  SetInFile(file, "ID53b", 0x9B32);  // CSI "2"
  const TRun text = Cli({"show", file, "--param", "ID53"});
  ASSERT_EQ(text.Status, 0) << text.Err.toStdString();
  EXPECT_TRUE(text.Out.contains(R"(A\x1b\nB\x9b2)")) << text.Out.toStdString();
  EXPECT_EQ(text.Out.count('\n'), 1);
  EXPECT_FALSE(text.Out.contains(QChar(0x1B)));
  EXPECT_FALSE(text.Out.contains(QChar(0x9B)));
  const TRun doc = Cli({"--json", "show", file, "--param", "ID53"});
  ASSERT_EQ(doc.Status, 0);
  EXPECT_EQ(doc.Json()["parameters"][0]["value"], "A\x1b\nB\xc2\x9b" "2");
  // A file name with a line break, in an error line.
  const TRun missing = Cli({"show", FDir.File("two\nlines.kvset")});
  EXPECT_EQ(missing.Status, 3);
  EXPECT_TRUE(missing.Err.contains(R"(two\nlines.kvset)")) << missing.Err.toStdString();
  EXPECT_EQ(missing.Err.count('\n'), 1);
}

// A diagram run that fails keeps the PDF of an earlier run: here the program stands in a
// folder without lintrace.
TEST_F(CliTest, FailedDiagramKeepsTheOldPdf) {
  const QString config = FDir.Write("a.kvset", "[General]\nPanelCount=1\nDeviceType_str=dtRDC210\n");
  const QString pdf = FDir.Write("wiring.pdf", "%PDF-1.4 the earlier diagram\n");
  const QString lonely = FDir.File("alone");
  ASSERT_TRUE(QDir().mkpath(lonely));
  const QString cli = lonely + QStringLiteral("/kelvanto-cli");
  ASSERT_TRUE(QFile::copy(test::BinDir() + QStringLiteral("/kelvanto-cli"), cli));
  QProcess p;
  p.start(cli, {"diagram", config, "--out", pdf});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_NE(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  EXPECT_EQ(test::ReadLines(pdf), QStringList{"%PDF-1.4 the earlier diagram"});
}

TEST(CliPageTables, EveryListedRowExistsAndPagesAreKnown) {
  // Parsing resolves every code; a code that names no row throws.
  ASSERT_NO_THROW(rdc210::PageTable());
  EXPECT_EQ(rdc210::RowsOfKind(rdc210::prkStatus).size(), 44u);
  const auto system = rdc210::PageRows("System");
  EXPECT_TRUE(std::binary_search(system.begin(), system.end(), rdc210::G12));
  EXPECT_TRUE(rdc210::IsActionRow(rdc210::D10));
  EXPECT_FALSE(rdc210::IsActionRow(rdc210::T03));
  ASSERT_NO_THROW(qva::PageTable());
  EXPECT_EQ(qva::RowsOfKind(qva::prkStatus).size(), 95u);
  EXPECT_EQ(qva::RowsOfKind(qva::prkReadout).size(), 15u);
  const auto connection = qva::PageRows("Connection settings");
  EXPECT_EQ(connection.size(), 13u);
  EXPECT_TRUE(qva::IsActionRow(qva::ID9));
}

}  // namespace
}  // namespace kv
