// SPDX-License-Identifier: GPL-3.0-or-later
// kelvanto-cli update-device against the simulated controllers: a package at hand, or the
// newest software from an update server inside the test; and what is refused before
// anything goes to the device.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <map>

#include "tests/cli/cli_run.h"
#include "tests/support/test_support.h"
#include "tests/update/http_test_server.h"

namespace kv {
namespace {

using test::Cli;
using test::TRun;

constexpr char kPassword[] = "20240917";

// kelvanto-cli while this thread's events go on: the update server answers from them.
TRun CliPumping(const QStringList& args, int timeoutMs = 120000) {
  // A QProcess is started here instead of going through test::Cli, and PumpUntil below keeps this
  // thread processing events while the child runs.
  QProcess p;
  p.start(test::BinDir() + QStringLiteral("/kelvanto-cli"), args);
  TRun r;
  // PumpUntil polls the child's state while pumping events for up to timeoutMs (120 s by default).
  // On timeout the child is killed and reaped before returning, and only Err is set.
  if (!test::PumpUntil([&] { return p.state() == QProcess::NotRunning; }, timeoutMs)) {
    p.kill();
    p.waitForFinished();
    r.Err = QStringLiteral("timed out");
    return r;
  }
  // A crash or kill reports -1, so it cannot be taken for an exit status the tests check, such as
  // 0, 1, 2 or 3.
  r.Status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.Out = QString::fromUtf8(p.readAllStandardOutput());
  r.Err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

// Each test gets its own temporary home, simulator and pty pair. Environment variables changed in
// SetUp are restored in TearDown, so one test's settings do not leak into the next.
class CliUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program's settings and downloads in folders of this test.
    for (const char* v : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
      // Each previous value is saved before the variable is pointed at a folder of FHome, so the
      // program's settings, data and downloaded packages stay inside this test's temporary
      // directory.
      FSaved[v] = qgetenv(v);
      qputenv(v, FHome.File(v).toUtf8());
    }
    qputenv("KV_TEST_SERVICE_PASSWORD", kPassword);
  }
  void TearDown() override {
    // The simulator and pty pair are stopped before the environment is restored.
    FSim.Stop();
    FPty.Stop();
    for (const auto& [name, value] : FSaved)
      if (value.isEmpty()) qunsetenv(name.c_str());
      else qputenv(name.c_str(), value);
    qunsetenv("KV_TEST_SERVICE_PASSWORD");
  }

  void StartQva() {
    // This variable is set only around the simulator's start and cleared right after, so the CLI
    // runs later in the test do not see it.
    qputenv("KELVANTO_DEVSIM_SERVICE_PASSWORD", kPassword);
    QString err;
    // Port 0 lets the system pick a free port, which is read back through FSim.TcpPort() in
    // QvaArgs.
    const bool ok = FSim.Start({"--tcp", "127.0.0.1:0", "--family", "qva", "--version", "14.00", "--reboot-ms", "300",
                                "--log", FSim.LogFile()},
                               1, &err);
    qunsetenv("KELVANTO_DEVSIM_SERVICE_PASSWORD");
    ASSERT_TRUE(ok) << err.toStdString();
  }
  QStringList QvaArgs() const {
    // --password-env names the variable that holds the password, so the password itself never
    // appears on the command line. --json lets the tests read the result through run.Json().
    return {"--json", "update-device", "--tcp", QStringLiteral("127.0.0.1:%1").arg(FSim.TcpPort()), "--password-env",
            "KV_TEST_SERVICE_PASSWORD", "--restart-ms", "600"};
  }
  // What reached the device besides reads.
  QStringList Writes() const {
    QStringList out;
    for (const QString& r : FSim.Requests())
      if (!r.contains(QLatin1String("fc=3 "))) out << r;
    return out;
  }
  void PointSettingsAt(const QString& server) {
    const QString dir = FHome.File("XDG_DATA_HOME") + "/Orrimet/Kelvanto";
    ASSERT_TRUE(QDir().mkpath(dir));
    QFile f(dir + "/Kelvanto.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The UpdateServer key in this ini file is what --check uses to find the in-test HTTP server.
    f.write("[General]\nUpdateServer=" + server.toUtf8() + "\n");
  }

  test::TTempDir FHome;
  test::TDevSim FSim;
  test::TPtyPair FPty;
  std::map<std::string, QByteArray> FSaved;
};

TEST_F(CliUpdateTest, QvaPackageAtHand) {
  StartQva();
  // The package starts with a "version=15.21" line followed by 300 filler bytes. odd.bin is the
  // same package with one extra byte, which the CLI refuses as a malformed file.
  const QByteArray software = "version=15.21\n" + QByteArray(300, 'Q');
  const QString package = FHome.Write("QVA_15_21.bin", software);
  const QString odd = FHome.Write("odd.bin", software + "!");
  // This is the digest of unrelated text, so it can never match the package.
  const QString otherSha = QCryptographicHash::hash("other", QCryptographicHash::Sha256).toHex();

  // Refused before anything goes to the valve.
  struct TRefusal {
    QStringList Args;
    int Status;
    const char* Says;
  };
  // Exit status 3 marks a refused package or checksum, and 2 a usage error. The third entry is
  // built without QvaArgs, so it lacks --password-env and --json.
  const TRefusal refusals[] = {
      {QvaArgs() << "--package" << odd, 3, "Incorrect format of device software file"},
      {QvaArgs() << "--package" << package << "--sha256" << otherSha, 3, "does not match --sha256"},
      {QStringList{"update-device", "--tcp", QStringLiteral("127.0.0.1:%1").arg(FSim.TcpPort()), "--package", package},
       2, "needs --password-env"},
      {QvaArgs() << "--package" << FHome.File("missing.bin"), 3, "no such package"},
  };
  for (const TRefusal& r : refusals) {
    // The log is cleared before each run, so Writes() sees only that run's requests.
    FSim.ClearLog();
    const TRun run = Cli(r.Args);
    EXPECT_EQ(run.Status, r.Status) << r.Says << ": " << run.Err.toStdString();
    // The refusal text may come on either stream, so both are searched.
    EXPECT_TRUE(run.Err.contains(r.Says) || run.Out.contains(r.Says)) << run.Out.toStdString() << run.Err.toStdString();
    EXPECT_TRUE(Writes().isEmpty()) << r.Says << ": " << Writes().join('\n').toStdString();
  }

  // The transfer: the valve restarts with 15.21.
  const QString sha = QCryptographicHash::hash(software, QCryptographicHash::Sha256).toHex();
  // The digest is passed in upper case, so the comparison must ignore the case of the hex digits.
  TRun run = Cli(QvaArgs() << "--package" << package << "--sha256" << sha.toUpper());
  ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
  nlohmann::json j = run.Json();
  EXPECT_EQ(j["result"], "updated");
  EXPECT_EQ(j["family"], "qva");
  EXPECT_EQ(j["software_version"], "15.21");
  EXPECT_NE(j["software_version_before"], "15.21");
  EXPECT_TRUE(run.Err.contains("Block 2 of 2")) << run.Err.toStdString();

  // The same again: the valve says it already runs it, which is no failure.
  run = Cli(QvaArgs() << "--package" << package);
  ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
  j = run.Json();
  EXPECT_EQ(j["result"], "equal");
  EXPECT_EQ(j["software_version"], "15.21");
}

TEST_F(CliUpdateTest, QvaFromTheUpdateServerOfTheSettings) {
  StartQva();
  // The server answers only while this thread pumps events, which is why every run in this test
  // goes through CliPumping.
  test::THttpTestServer server;
  PointSettingsAt(server.Base());
  const QByteArray software = "version=15.21\n" + QByteArray(400, 'S');

  // A version file whose checksum is not the package's: nothing goes to the valve.
  server.PublishVersion("/Kelvanto/QVA.txt", "15.21", "/Kelvanto/QVA.bin.exe", software, false);
  FSim.ClearLog();
  TRun run = CliPumping(QvaArgs() << "--check");
  EXPECT_EQ(run.Status, 1) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.contains("nothing was sent")) << run.Err.toStdString();
  // The package was fetched before the checksum was found wrong, yet nothing was written to the
  // valve.
  EXPECT_TRUE(server.Requests().contains("/Kelvanto/QVA.bin.exe"));
  EXPECT_TRUE(Writes().isEmpty()) << Writes().join('\n').toStdString();

  // Without the last argument, the version file carries the package's correct checksum.
  server.PublishVersion("/Kelvanto/QVA.txt", "15.21", "/Kelvanto/QVA.bin.exe", software);
  run = CliPumping(QvaArgs() << "--check");
  ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
  nlohmann::json j = run.Json();
  EXPECT_EQ(j["result"], "updated");
  EXPECT_EQ(j["server_version"], "15.21");
  EXPECT_EQ(j["software_version"], "15.21");
  // The downloaded package lands in the cache folder that SetUp redirected.
  EXPECT_TRUE(QString::fromStdString(j["package"]).startsWith(FHome.File("XDG_CACHE_HOME")));

  run = CliPumping(QvaArgs() << "--check");
  ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
  // The device now runs the server's version, so the third run reports up_to_date and sends
  // nothing.
  EXPECT_EQ(run.Json()["result"], "up_to_date");
}

// The RDC210 through the flashing program on its serial line (the stand-in hands the
// version to the simulator); a flashing program that fails fails the command.
TEST_F(CliUpdateTest, Rdc210ThroughTheFlashingProgram) {
  const QString standIn = FHome.File("Tessaflash");
  ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KV_SOURCE_DIR", ".") + "/tests/screens_rdc210/wpx_flash_standin.sh",
                          standIn));
  // The copied script gets owner read and execute rights, so the CLI can launch it.
  QFile(standIn).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  const QString flashFile = FHome.File("flashed.txt");
  // flash-target holds the path of flashed.txt, and the simulator is started with that same path
  // as --flash-file.
  FHome.Write("flash-target", flashFile.toUtf8());
  const QString package = FHome.Write("RDC210_2_10.pk", "version=2.10\n");
  QString err;
  // The simulator listens on end A of the pty pair and the CLI talks on end B.
  ASSERT_TRUE(FPty.Start(&err)) << err.toStdString();
  ASSERT_TRUE(FSim.Start({"--family", "rdc210", "--version", "2.05", "--freeze", "--serial", FPty.A(), "--parity", "N",
                          "--flash-file", flashFile},
                         1, &err))
      << err.toStdString();
  const QStringList args{"--json", "update-device", "--serial", FPty.B(), "--parity", "none", "--timeout", "300",
                         "--package", package, "--flasher", standIn, "--restart-ms", "300"};

  // While an empty "fail" file exists in FHome, the flashing program is expected to exit with code
  // 1. The command must then fail with status 1 and pass the program's standard error through.
  FHome.Write("fail", "");
  TRun run = Cli(args);
  EXPECT_EQ(run.Status, 1);
  EXPECT_TRUE(run.Err.contains("reported an error (exit code 1)")) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.contains("Erasing flash")) << "its output on standard error";

  QFile::remove(FHome.File("fail"));
  run = Cli(args);
  ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
  const nlohmann::json j = run.Json();
  EXPECT_EQ(j["result"], "updated");
  EXPECT_EQ(j["software_version_before"], "2.05");
  EXPECT_EQ(j["software_version"], "2.10");
  // The test expects the flashing program to receive the port as "-" followed by its path, the
  // node id 1, and the package's absolute path.
  EXPECT_EQ(test::ReadLines(FHome.File("args.txt")),
            (QStringList{"-" + FPty.B(), "-nodeid", "1", QFileInfo(package).absoluteFilePath()}));
}

}  // namespace
}  // namespace kv
