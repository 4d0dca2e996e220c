// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "update/device_software_update.h"
#include "update/product_version.h"

using namespace kv;

namespace {
// A stand-in flashing program that records its arguments, one per line.
void WriteStandIn(const QString& dir, const QString& body) {
  // Writes a /bin/sh script that runs body; the owner execute bit set below is what lets Execute
  // start it.
  QFile f(dir + "/Tessaflash");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(("#!/bin/sh\n" + body + "\n").toUtf8());
  f.close();
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
// Returns an empty list when the file is missing, and skips empty parts so the trailing newline
// adds no line.
QStringList ReadLines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}
}  // namespace

TEST(DeviceSoftwareUpdate, FlashingProgramGetsTheExactArgumentList) {
  QTemporaryDir dir;
  WriteStandIn(dir.path(), "for a in \"$@\"; do echo \"$a\"; done > \"$(dirname \"$0\")/args.txt\"");
  QFile pk(dir.path() + "/RDC 210.pk");
  ASSERT_TRUE(pk.open(QIODevice::WriteOnly));
  pk.write("package");
  pk.close();

  struct Case { bool even; QStringList args; };
  // The even-parity case inserts -mode8E1 after the port, and the port name gets a leading dash.
  const Case cases[] = {
      {true, {"-/dev/ttyUSB0", "-mode8E1", "-nodeid", "7", dir.path() + "/RDC 210.pk"}},
      {false, {"-/dev/ttyUSB0", "-nodeid", "7", dir.path() + "/RDC 210.pk"}},
  };
  for (const auto& c : cases) {
    TWPXSoftwareUpdate u;
    u.ProgramDir = dir.path();
    // A bare file name; here it resolves to the copy in ProgramDir, as the expected last argument
    // shows.
    u.PackagePath = "RDC 210.pk";
    u.PortName = "/dev/ttyUSB0";
    u.Mode8E1 = c.even;
    u.ModbusAddr = 7;
    QStringList events;
    u.OnDisconnectModbus = [&] { events << "disconnect"; };
    u.OnReconnectModbus = [&] { events << "reconnect"; };
    u.OnAfterDeviceSoftwareUpdate = [&] { events << "after"; };
    // Every question is answered yes, so each run reaches the flashing program.
    u.OnConfirm = [&](const QString&) { return true; };
    EXPECT_TRUE(u.Execute());
    EXPECT_TRUE(u.IsUpdated());
    EXPECT_EQ(ReadLines(dir.path() + "/args.txt"), c.args);
    // On success there is no reconnect event: only the disconnect before flashing and the after
    // event.
    EXPECT_EQ(events, (QStringList{"disconnect", "after"}));
  }
}

TEST(DeviceSoftwareUpdate, FailuresAndCancelling) {
  QTemporaryDir dir;
  QFile pk(dir.path() + "/QVA.pk");
  ASSERT_TRUE(pk.open(QIODevice::WriteOnly));
  pk.close();
  TWPXSoftwareUpdate u;
  u.ProgramDir = dir.path();
  QStringList events;
  u.OnError = [&](const QString& t) { events << t; };
  u.OnReconnectModbus = [&] { events << "reconnect"; };
  u.OnAfterDeviceSoftwareUpdate = [&] { events << "after"; };

  u.PackagePath = "missing.pk";
  // A missing package is reported with no reconnect event, and the after event still follows.
  EXPECT_FALSE(u.Execute());
  EXPECT_EQ(events, (QStringList{"Cannot find device software update file", "after"}));

  events.clear();
  u.PackagePath = "QVA.pk";
  // Only the question with that phrase is refused, which cancels without any error text.
  u.OnConfirm = [](const QString& q) { return !q.contains("Do you want to continue?"); };
  EXPECT_FALSE(u.Execute());
  EXPECT_EQ(events, (QStringList{"after"}));  // cancelling still raises the after event

  events.clear();
  // Without OnConfirm the update goes on without asking. The absent program then gives the error,
  // followed by reconnect and after.
  u.OnConfirm = nullptr;  // no flashing program in the folder
  EXPECT_FALSE(u.Execute());
  EXPECT_EQ(events, (QStringList{"Cannot execute device software update program", "reconnect", "after"}));

  events.clear();
  WriteStandIn(dir.path(), "exec sleep 30");
  // A program still running after 300 ms is reported with the same text as one that cannot start.
  u.TimeoutMs = 300;
  EXPECT_FALSE(u.Execute());
  EXPECT_EQ(events.value(0), "Cannot execute device software update program");

  // A flashing program that ran but says it failed did not update the device.
  events.clear();
  WriteStandIn(dir.path(), "echo no answer from the boot loader; exit 1");
  u.TimeoutMs = 10000;
  EXPECT_FALSE(u.Execute());
  EXPECT_FALSE(u.IsUpdated());
  EXPECT_EQ(events,
            (QStringList{"The device software update program reported an error (exit code 1)", "reconnect", "after"}));
}

// Limits are per family; for example, QVA 14.99 is accepted and 16.0 counts as too new.
TEST(DeviceSoftwareUpdate, FamiliesAndVersionWiring) {
  EXPECT_FALSE(DeviceSoftwareTooNew(TSoftwareFamily::RDC210, 2, 10));
  EXPECT_TRUE(DeviceSoftwareTooNew(TSoftwareFamily::RDC260, 2, 11));
  EXPECT_TRUE(DeviceSoftwareTooNew(TSoftwareFamily::QVA, 16, 0));
  EXPECT_FALSE(DeviceSoftwareTooNew(TSoftwareFamily::QVA, 14, 99));
  // Update addresses are built on this base: the QVA's version and setup files are base +
  // Kelvanto/QVA with .txt and .bin.exe. The package goes to the given folder as QVA.pk, and
  // BuildVersion joins 15 and 2.
  SetUpdateServerBaseAddress("http://127.0.0.1:1234/");
  TVersionHandler h;
  ConfigureDeviceVersionHandler(h, TSoftwareFamily::QVA, 15, 2, "/opt/kv");
  EXPECT_EQ(h.VersionFileURL, "http://127.0.0.1:1234/Kelvanto/QVA.txt");
  EXPECT_EQ(h.SetupFileURL, "http://127.0.0.1:1234/Kelvanto/QVA.bin.exe");
  EXPECT_EQ(h.SetupTempFileName, "/opt/kv/QVA.pk");
  EXPECT_EQ(h.BuildVersion(), "15.2");
  // A connected RDC260 uses the RDC210's files and keeps its package under its own name,
  // in the user's download folder.
  ASSERT_TRUE(ConfigureDeviceVersionHandler(h, dtRDC260, 2, 5));
  EXPECT_EQ(h.VersionFileURL, "http://127.0.0.1:1234/Kelvanto/RDC210.txt");
  EXPECT_EQ(h.SetupTempFileName, TProductVersionHandler::Instance().GetDownloadDir() + "RDC 260.pk");
  // An unknown device type leaves nothing configured and returns false.
  EXPECT_FALSE(ConfigureDeviceVersionHandler(h, dtUnknown, 1, 0));
  // The family frames name paths on the server; whole addresses stay as they are.
  EXPECT_EQ(UpdateServerAddress("/Kelvanto/RDC210.txt"), "http://127.0.0.1:1234/Kelvanto/RDC210.txt");
  EXPECT_EQ(UpdateServerAddress("http://10.0.0.1/x.txt"), "http://10.0.0.1/x.txt");
  SetUpdateServerBaseAddress(QString());
  EXPECT_TRUE(UpdateServerBaseAddress().startsWith("https://"));
}

// A package named without its folder is the one downloaded for the user, else the one
// beside the program; a path is taken as it is.
TEST(DeviceSoftwareUpdate, PackagesAreFoundWhereTheyWereStored) {
  QTemporaryDir program;
  const QString downloads = TProductVersionHandler::Instance().GetDownloadDir();
  // QVA.pk is created both in the download folder and beside the program, and RDC 210.pk only
  // beside the program.
  for (const QString& f : {downloads + "QVA.pk", program.filePath("QVA.pk"), program.filePath("RDC 210.pk")}) {
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  EXPECT_EQ(ResolveDevicePackage("QVA.pk", program.path()), downloads + "QVA.pk");
  // Surrounding spaces are trimmed before the lookup.
  EXPECT_EQ(ResolveDevicePackage(" RDC 210.pk ", program.path()), program.filePath("RDC 210.pk"));
  // An absolute path comes back as given, without checking that it exists.
  EXPECT_EQ(ResolveDevicePackage("/tmp/x/QVA.pk", program.path()), "/tmp/x/QVA.pk");
  EXPECT_EQ(ResolveDevicePackage("", program.path()), "");
  // The download folder is not temporary, so the file is removed so that later runs do not find
  // it.
  QFile::remove(downloads + "QVA.pk");
}
