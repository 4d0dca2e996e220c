// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/device_software_update.h"

#include <QDir>
#include <QFileInfo>

#include "base/translate.h"
#include "model/outside_programs.h"
#include "model/translate_qt.h"
#include "update/product_version.h"

namespace kv {

namespace {
}  // namespace

TDeviceSoftwareSource DeviceSoftwareSource(TSoftwareFamily family) {
  switch (family) {
    case TSoftwareFamily::RDC210:
      return {QStringLiteral("/Kelvanto/RDC210.txt"), QStringLiteral("/Kelvanto/RDC210.pk.exe"), 2, 10,
              QStringLiteral("RDC 210.pk")};
    case TSoftwareFamily::RDC260:
      return {QStringLiteral("/Kelvanto/RDC210.txt"), QStringLiteral("/Kelvanto/RDC210.pk.exe"), 2, 10,
              QStringLiteral("RDC 260.pk")};
    case TSoftwareFamily::QVA:
      return {QStringLiteral("/Kelvanto/QVA.txt"), QStringLiteral("/Kelvanto/QVA.bin.exe"), 15, 21,
              QStringLiteral("QVA.pk")};
  }
  return {};
}

bool DeviceSoftwareTooNew(TSoftwareFamily family, int major, int minor) {
  TDeviceSoftwareSource s = DeviceSoftwareSource(family);
  return major > s.NewestMajor || (major == s.NewestMajor && minor > s.NewestMinor);
}

void ConfigureDeviceVersionHandler(TVersionHandler& handler, TSoftwareFamily family, int major, int minor,
                                   const QString& programDir) {
  TDeviceSoftwareSource s = DeviceSoftwareSource(family);
  QString base = UpdateServerBaseAddress();
  handler.URLPath = base + QStringLiteral("/Kelvanto/");
  handler.VersionFileURL = base + s.VersionFilePath;
  handler.SetupFileURL = base + s.PackagePath;
  handler.SetupTempFileName = QDir(programDir).filePath(s.LocalPackageName);
  handler.SetBuildVersion(QString::number(major) + QLatin1Char('.') + QString::number(minor));
}

TWPXSoftwareUpdate::TWPXSoftwareUpdate(QObject* parent) : QObject(parent) {}

QString TWPXSoftwareUpdate::ResolvedPackagePath() const {
  QFileInfo fi(PackagePath);
  if (!PackagePath.isEmpty() && !PackagePath.contains(QLatin1Char('/')) && !ProgramDir.isEmpty())
    return QDir(ProgramDir).filePath(PackagePath);
  return fi.filePath();
}

QString TWPXSoftwareUpdate::FlashProgramPath() const {
  // Always the copy beside our own program, never whatever a search of PATH finds.
  return QDir(ProgramDir.isEmpty() ? QDir::currentPath() : ProgramDir).absoluteFilePath(FlashProgramName);
}

QStringList TWPXSoftwareUpdate::Arguments() const {
  QStringList a;
  a << QStringLiteral("-") + PortName;
  if (Mode8E1) a << QStringLiteral("-mode8E1");
  a << QStringLiteral("-nodeid") << QString::number(ModbusAddr) << ResolvedPackagePath();
  return a;
}

bool TWPXSoftwareUpdate::Execute() {
  FIsUpdated = false;
  bool allowed = true;
  if (OnBeforeDeviceSoftwareUpdate) OnBeforeDeviceSoftwareUpdate(allowed);
  if (!allowed) return false;
  auto finish = [&](bool result) {
    if (OnAfterDeviceSoftwareUpdate) OnAfterDeviceSoftwareUpdate();
    return result;
  };
  QString package = ResolvedPackagePath();
  if (package.isEmpty() || !QFileInfo(package).isFile()) {
    if (OnError) OnError(TrQ("Cannot find device software update file"));
    return finish(false);
  }
  QString question = TrQ("This will upen a new window.") + QStringLiteral("\r\n\r\n") + TrQ("Please do NOT:") +
                     QStringLiteral("\r\n    ") + TrQ("- Close your PC") + QStringLiteral("\r\n    ") +
                     TrQ("- Remove USB connection to device") + QStringLiteral("\r\n") + TrQ("while updating.") +
                     QStringLiteral("\r\n\r\n") + TrQ("Do you want to continue?");
  if (OnConfirm && !OnConfirm(question)) return finish(false);

  if (OnDisconnectModbus) OnDisconnectModbus();
  TOutsideRun run;
  run.Program = FlashProgramPath();
  run.Arguments = Arguments();
  run.OnOutput = OnOutput;  // shown live in the dialog instead of a terminal window of its own
  run.TimeoutMs = TimeoutMs;
  // A flashing program that crashed or was ended at the time limit did not update the device.
  const bool ran = OutsidePrograms().Run(run).Ok();
  if (ran) {
    FIsUpdated = true;
    if (OnStatus) OnStatus(TrQ("Done updating the device software. You can now close this dialog"));
  } else {
    if (OnError) OnError(TrQ("Cannot execute device software update program"));
    if (OnStatus) OnStatus(TrQ("Error updating device software. You can now close this dialog"));
    if (OnReconnectModbus) OnReconnectModbus();
  }
  return finish(ran);
}

}  // namespace kv
