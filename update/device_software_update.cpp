// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/device_software_update.h"

#include <QDir>
#include <QFileInfo>

#include "base/translate.h"
#include "model/outside_programs.h"
#include "model/translate_qt.h"
#include "update/product_version.h"

namespace kv {

// The second family shares the first family's server files and newest supported version; only the
// local package name differs, so their downloads go to separate files.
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
  // This is reached only by a value outside the enumeration, which gives empty paths and a newest
  // version of 0.0.
  return {};
}

bool SoftwareFamilyOf(TDeviceType type, TSoftwareFamily& family) {
  switch (type) {
    case dtRDC210: family = TSoftwareFamily::RDC210; return true;
    case dtRDC260: family = TSoftwareFamily::RDC260; return true;
    case dtQVA: family = TSoftwareFamily::QVA; return true;
    // An unknown type leaves family untouched, so the caller must not read it after false.
    case dtUnknown: break;
  }
  return false;
}

bool DeviceSoftwareTooNew(TSoftwareFamily family, int major, int minor) {
  TDeviceSoftwareSource s = DeviceSoftwareSource(family);
  // Major is compared first and minor only on a tie: with a newest version of 2.10, versions 2.11
  // and 3.0 are too new, while 2.10 and 1.99 are not.
  return major > s.NewestMajor || (major == s.NewestMajor && minor > s.NewestMinor);
}

void ConfigureDeviceVersionHandler(TVersionHandler& handler, TSoftwareFamily family, int major, int minor,
                                   const QString& downloadDir) {
  TDeviceSoftwareSource s = DeviceSoftwareSource(family);
  QString base = UpdateServerBaseAddress();
  handler.URLPath = base + QStringLiteral("/Kelvanto/");
  handler.VersionFileURL = base + s.VersionFilePath;
  handler.SetupFileURL = base + s.PackagePath;
  // The program's folder may be read-only (an installed package): downloads are the user's.
  const QString dir = downloadDir.isEmpty() ? TProductVersionHandler::Instance().GetDownloadDir() : downloadDir;
  // An empty folder leaves the temporary file name empty, and then nothing is downloaded.
  handler.SetupTempFileName = dir.isEmpty() ? QString() : QDir(dir).absoluteFilePath(s.LocalPackageName);
  // The device's running software becomes the local version: major 2 and minor 9 give "2.9".
  handler.SetBuildVersion(QString::number(major) + QLatin1Char('.') + QString::number(minor));
}

bool ConfigureDeviceVersionHandler(TVersionHandler& handler, TDeviceType type, int major, int minor,
                                   const QString& downloadDir) {
  TSoftwareFamily family;
  if (!SoftwareFamilyOf(type, family)) return false;
  ConfigureDeviceVersionHandler(handler, family, major, minor, downloadDir);
  return true;
}

QString ResolveDevicePackage(const QString& name, const QString& programDir) {
  const QString given = name.trimmed();
  // Only a slash counts as a folder part, and such a name, absolute or relative, is returned
  // trimmed but unresolved.
  if (given.isEmpty() || given.contains(QLatin1Char('/'))) return given;
  const QString downloads = TProductVersionHandler::Instance().GetDownloadDir();
  // The download folder is used only when it holds a regular file of that name, and asking for
  // that folder may create it.
  if (!downloads.isEmpty() && QFileInfo(QDir(downloads).filePath(given)).isFile())
    return QDir(downloads).absoluteFilePath(given);
  return programDir.isEmpty() ? given : QDir(programDir).absoluteFilePath(given);
}

TWPXSoftwareUpdate::TWPXSoftwareUpdate(QObject* parent) : QObject(parent) {}

QString TWPXSoftwareUpdate::ResolvedPackagePath() const { return ResolveDevicePackage(PackagePath, ProgramDir); }

QString TWPXSoftwareUpdate::FlashProgramPath() const {
  // A relative FlashProgram is made absolute against the current working folder.
  if (!FlashProgram.isEmpty()) return QFileInfo(FlashProgram).absoluteFilePath();
  // Otherwise the copy beside our own program, never whatever a search of PATH finds.
  return QDir(ProgramDir.isEmpty() ? QDir::currentPath() : ProgramDir).absoluteFilePath(FlashProgramName);
}

// Each argument is its own list entry, so spaces in the package path need no quoting; port COM3 at
// address 5 gives -COM3 -nodeid 5 followed by the path.
QStringList TWPXSoftwareUpdate::Arguments() const {
  QStringList a;
  a << QStringLiteral("-") + PortName;
  if (Mode8E1) a << QStringLiteral("-mode8E1");
  a << QStringLiteral("-nodeid") << QString::number(ModbusAddr) << ResolvedPackagePath();
  return a;
}

bool TWPXSoftwareUpdate::Execute() {
  // This is cleared first so that a failed run never reports an earlier run's success.
  FIsUpdated = false;
  bool allowed = true;
  if (OnBeforeDeviceSoftwareUpdate) OnBeforeDeviceSoftwareUpdate(allowed);
  // A refusal returns before finish exists, so OnAfterDeviceSoftwareUpdate runs only when the
  // before-hook allowed the update.
  if (!allowed) return false;
  auto finish = [&](bool result) {
    if (OnAfterDeviceSoftwareUpdate) OnAfterDeviceSoftwareUpdate();
    return result;
  };
  QString package = ResolvedPackagePath();
  // A missing package fails before the link is disconnected, so there is nothing to reconnect.
  if (package.isEmpty() || !QFileInfo(package).isFile()) {
    if (OnError) OnError(TrQ("Cannot find device software update file"));
    return finish(false);
  }
  QString question = TrQ("This will upen a new window.") + QStringLiteral("\r\n\r\n") + TrQ("Please do NOT:") +
                     QStringLiteral("\r\n    ") + TrQ("- Close your PC") + QStringLiteral("\r\n    ") +
                     TrQ("- Remove USB connection to device") + QStringLiteral("\r\n") + TrQ("while updating.") +
                     QStringLiteral("\r\n\r\n") + TrQ("Do you want to continue?");
  // Without an OnConfirm handler, the update goes ahead without asking.
  if (OnConfirm && !OnConfirm(question)) return finish(false);

  // The Modbus link is let go before the flashing program starts, and below it is reconnected only
  // after a failure.
  if (OnDisconnectModbus) OnDisconnectModbus();
  TOutsideRun run;
  run.Program = FlashProgramPath();
  run.Arguments = Arguments();
  run.OnOutput = OnOutput;  // shown live in the dialog instead of a terminal window of its own
  run.TimeoutMs = TimeoutMs;
  // A flashing program that crashed, was ended at the time limit or reported a failure
  // through its exit code did not update the device.
  const TOutsideRunResult result = OutsidePrograms().Run(run);
  // Ok() alone is not enough, because a program that ran to its end with a nonzero exit code also
  // failed.
  const bool updated = result.Ok() && result.ExitCode == 0;
  if (updated) {
    FIsUpdated = true;
    if (OnStatus) OnStatus(TrQ("Done updating the device software. You can now close this dialog"));
  } else {
    // The message tells a program that ran and returned an error code apart from one that could
    // not run or did not finish.
    if (OnError)
      OnError(result.Ok() ? TrQ("The device software update program reported an error (exit code %1)")
                                .arg(result.ExitCode)
                          : TrQ("Cannot execute device software update program"));
    if (OnStatus) OnStatus(TrQ("Error updating device software. You can now close this dialog"));
    if (OnReconnectModbus) OnReconnectModbus();
  }
  return finish(updated);
}

}  // namespace kv
