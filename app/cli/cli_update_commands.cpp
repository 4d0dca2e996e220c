// SPDX-License-Identifier: GPL-3.0-or-later
// update-device: new software for a controller, as the desktop program's update dialogs
// put it there (the QVA block by block over Modbus, an RDC210/RDC260 through the flashing
// program), from a package at hand or from the update server of the settings.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <iostream>
#include <optional>

#include "app/cli/cli_commands.h"
#include "app/cli/cli_session.h"
#include "base/ini_file.h"
#include "devices/device_family_registry.h"
#include "devices/qva/qva_labels.h"
#include "model/translate_qt.h"
#include "operations/identify.h"
#include "operations/service_access.h"
#include "update/device_software_update.h"
#include "update/product_version.h"
#include "update/qva_software_transfer.h"
#include "update/version_handler.h"

namespace kv::cli {

namespace {

std::string S(const QString& s) { return s.toStdString(); }

// Lets the link's events run for a while (the QVA's transfer and restart run on them).
void Pause(int ms) {
  if (ms <= 0) return;
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

QString VersionText(const TDeviceIdentity& id) {
  return id.SWVersion.isEmpty() ? QStringLiteral("%1.%2").arg(id.Major).arg(id.Minor, 2, 10, QLatin1Char('0'))
                                : id.SWVersion;
}

QString FileSha256(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) throw ECliError(esFile, QStringLiteral("%1: %2").arg(fileName, f.errorString()));
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(&f);
  return QString::fromLatin1(hash.result().toHex());
}

// The update server: --server, else the one in the desktop program's settings file.
QString UpdateServer(const TCliArgs& args) {
  if (args.Has("server")) return args.Value("server");
  const QString ini = TProductVersionHandler::Instance().GetIniFileName();
  if (!QFileInfo(ini).isFile()) return DefaultUpdateServer();
  const std::string v = TIniFile(ini.toStdString()).ReadString("General", "UpdateServer", std::string());
  return v.empty() ? DefaultUpdateServer() : QString::fromStdString(v);
}

// Asks the update server for the family's newest software and downloads it into the
// user's download folder, verified against the checksum of the version file. Empty when
// the device already runs the newest; `serverVersion` says which that is.
QString DownloadFromServer(const TCliArgs& args, TSoftwareFamily family, const TDeviceIdentity& id,
                           QString& serverVersion) {
  SetUpdateServerBaseAddress(UpdateServer(args));
  TVersionHandler h;
  h.ReadTimeoutMs = 30000;  // a package of some MiB on a slow line
  ConfigureDeviceVersionHandler(h, family, id.Major, id.Minor);
  Progress(QStringLiteral("Asking %1 for new software").arg(h.VersionFileURL));
  const TNewVersionResult r = h.NewVersion();
  serverVersion = h.VersionOnServer();
  if (r == nvrError)
    throw ECliError(esDevice, QStringLiteral("the update server could not be reached (%1): %2")
                                  .arg(h.VersionFileURL, h.LastErrorText()));
  if (r == nvrFalse) return QString();
  Progress(QStringLiteral("Downloading %1 (%2)").arg(h.SetupFileURL, serverVersion));
  QString error;
  if (!h.LoadSetupFile() || (h.VerifiedDownload(&error)).isEmpty())
    throw ECliError(esDevice, QStringLiteral("the download of %1 was refused: %2; nothing was sent to the device")
                                  .arg(h.SetupFileURL, error.isEmpty() ? h.LastErrorText() : error));
  return h.VerifiedDownload();
}

// The QVA's service access with the password of --password-env, asked once.
void ObtainServiceAccess(TCliLink& link, const TCliArgs& args) {
  TQVAServiceAccess access;
  access.OnAskPassword = [&args](int invalidAttempts) -> std::optional<uint32_t> {
    if (invalidAttempts > 0) return std::nullopt;
    const QByteArray text = PasswordFromEnvironment(args, QStringLiteral("the QVA's service password"));
    bool digits = !text.isEmpty() && text.size() <= 8;
    for (char c : text) digits = digits && c >= '0' && c <= '9';
    if (!digits)
      throw ECliError(esUsage, QStringLiteral("the service password in %1 must be a number of up to eight digits")
                                   .arg(args.Value("password-env")));
    return uint32_t(text.toULong());
  };
  if (access.Obtain(link) != TQVAServiceAccess::sarGranted)
    throw ECliError(esDevice, QStringLiteral("the %1 did not accept the service password in %2: nothing was sent")
                                  .arg(link.DeviceText(), args.Value("password-env")));
}

// The QVA's transfer, as its update dialog runs it. False when the QVA said it already
// runs this software; an error for any other failure (the QVA is taken out of update mode).
bool UpdateQVA(TCliLink& link, const TCliArgs& args, const TDeviceIdentity& id, const QString& package,
               int restartMs) {
  TQVASoftwareTransfer transfer(&link.Handler());
  transfer.PostTransferWaitMs = restartMs;
  QString error, information;
  int lastTenth = -1;
  transfer.OnPrepareDeviceSoftwareUpdate = [&] {
    ObtainServiceAccess(link, args);
    // Manual operation first, so that the valve stands still during the update.
    std::unique_ptr<TDeviceProperties> props =
        id.Major > 0 ? CreateFamilyProperties(dtQVA, TDeviceVersion{id.Major, id.Minor}) : CreateFamilyProperties(dtQVA);
    props->SetMBHandler(&link.Handler());
    props->ParamHandler()->WriteValueToDevice(qva::ID1, 1);
    WaitOrFail(*props->ParamHandler(), link, QStringLiteral("setting the QVA to manual operation"), link.WaitMs(60000));
    if (!transfer.WriteUpdateModeCommand())
      throw ECliError(esDevice, QStringLiteral("the %1 did not go into update mode").arg(link.DeviceText()));
    Progress(QStringLiteral("The QVA is in update mode"));
    return true;
  };
  transfer.OnResetDeviceSoftwareMode = [&] {
    if (!transfer.ResetUpdateMode()) Progress(QStringLiteral("The QVA did not leave update mode"));
  };
  transfer.OnProgress = [&](int done, int total) {
    const int tenth = total > 0 ? done * 10 / total : 10;
    if (done == 0 || tenth == lastTenth) return;
    lastTenth = tenth;
    Progress(QStringLiteral("Block %1 of %2").arg(done).arg(total));
  };
  // The dialog's texts speak of the dialog: only the duration goes out as it is.
  transfer.OnStatus = [restartMs](const QString& text) {
    if (text.startsWith(TrQ("Duration (mm:ss) =")))
      Progress(text);
    else if (text == TrQ("Done updating the QVA device software. Waiting for QVA to update"))
      Progress(QStringLiteral("All blocks sent; the QVA is given %1 s to take the software and restart")
                   .arg(restartMs / 1000.0));
  };
  transfer.OnError = [&](const QString& text) { error = text; };
  transfer.OnInformation = [&](const QString& text) { information = text; };
  if (transfer.Execute(package)) return true;
  if (!information.isEmpty() && error.isEmpty()) return false;
  throw ECliError(esDevice, QStringLiteral("%1 (updating the %2); the QVA was taken out of update mode")
                                .arg(error.isEmpty() ? QStringLiteral("the transfer failed") : error, link.DeviceText()));
}

// An RDC210/RDC260 through the flashing program, which gets the serial port for itself.
void UpdateWPX(TCliLink& link, const TCliArgs& args, const QString& package) {
  if (link.Tcp())
    throw ECliError(esUsage, QStringLiteral("an RDC210/RDC260 takes new software over its serial line only (--serial)"));
  TWPXSoftwareUpdate update;
  update.ProgramDir = QCoreApplication::applicationDirPath();
  update.FlashProgram = args.Value("flasher");
  update.PackagePath = QFileInfo(package).absoluteFilePath();
  update.PortName = link.FSerialPort;
  update.Mode8E1 = link.Handler().Parity() == 2;
  update.ModbusAddr = int(link.Address());
  QString error;
  update.OnDisconnectModbus = [&] {
    Progress(QStringLiteral("Running %1").arg(update.FlashProgramPath()));
    link.Handler().SetConnected(false);
  };
  update.OnOutput = [](const QString& text) { std::cerr << text.toStdString() << std::flush; };
  update.OnError = [&](const QString& text) { error = text; };
  if (!update.Execute())
    throw ECliError(esDevice, QStringLiteral("%1 (updating the %2 with %3)").arg(error, link.DeviceText(), package));
}

// The device after its restart: identified again, tried every two seconds for up to `ms`.
TDeviceIdentity IdentifyAfterRestart(TCliLink& link, int ms) {
  QDeadlineTimer deadline(ms);
  QString last;
  while (true) {
    try {
      link.Connect();
      return IdentifyDevice(link, true);
    } catch (const std::exception& e) {
      last = QString::fromUtf8(e.what());
    }
    if (deadline.hasExpired())
      throw ECliError(esDevice, QStringLiteral("the %1 did not answer after the update: %2").arg(link.DeviceText(), last));
    Pause(2000);
  }
}

}  // namespace

TExitStatus RunUpdateDevice(const TCliArgs& args, TOutput& out) {
  const bool check = args.Has("check");
  QString package = args.Value("package");
  if (check == args.Has("package"))
    throw ECliError(esUsage, QStringLiteral("update-device needs either --package FILE or --check"));
  if (check && args.Has("sha256"))
    throw ECliError(esUsage, QStringLiteral("--sha256 goes with --package; --check takes it from the version file"));
  const QString sha = args.Value("sha256").toLower();
  static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
  if (args.Has("sha256") && !hex.match(sha).hasMatch())
    throw ECliError(esUsage, QStringLiteral("--sha256 takes 64 hexadecimal digits"));
  const int restartMs = args.IntValue("restart-ms", 30000, 0, 3600000);
  // A package at hand is checked before anything goes on the line.
  if (!check) {
    CheckInputFile(package, QStringLiteral("package"));
    if (!sha.isEmpty() && FileSha256(package) != sha)
      throw ECliError(esFile, QStringLiteral("%1 does not match --sha256: nothing was sent").arg(package));
  }

  TCliLink link(args);
  link.Connect();
  const TDeviceIdentity before = IdentifyDevice(link, true);
  TSoftwareFamily family;
  if (!SoftwareFamilyOf(before.Family, family))
    throw ECliError(esDevice, QStringLiteral("the %1 is no device whose software this program updates").arg(link.DeviceText()));
  const bool qva = before.Family == dtQVA;
  if (!qva && link.Tcp())
    throw ECliError(esUsage, QStringLiteral("an RDC210/RDC260 takes new software over its serial line only (--serial)"));
  if (qva) {
    // Service access needs the password: missing, nothing is sent.
    PasswordFromEnvironment(args, QStringLiteral("the QVA's service password"));
    QString error;
    TQVASoftwareTransfer scratch(nullptr);
    if (!check && !scratch.LoadFile(package, &error))
      throw ECliError(esFile, QStringLiteral("%1: %2; nothing was sent").arg(package, error));
  }
  Progress(QStringLiteral("The %1 is a %2 running %3").arg(link.DeviceText(), FamilyName(before.Family), VersionText(before)));

  out.Json["address"] = S(link.AddressText());
  out.Json["family"] = S(FamilyKey(before.Family));
  out.Json["device_type"] = S(FamilyName(before.Family));
  out.Json["software_version_before"] = S(VersionText(before));
  QString serverVersion;
  if (check) {
    package = DownloadFromServer(args, family, before, serverVersion);
    out.Json["server_version"] = S(serverVersion);
    if (package.isEmpty()) {
      out.Json["result"] = "up_to_date";
      out.Json["software_version"] = S(VersionText(before));
      out.Text << QStringLiteral("The %1 runs %2; the update server has nothing newer (%3)")
                      .arg(link.DeviceText(), VersionText(before), serverVersion.isEmpty() ? QStringLiteral("-") : serverVersion);
      return esOK;
    }
    if (qva) {
      QString error;
      TQVASoftwareTransfer scratch(nullptr);
      if (!scratch.LoadFile(package, &error))
        throw ECliError(esDevice, QStringLiteral("the downloaded package: %1; nothing was sent").arg(error));
    }
  }
  out.Json["package"] = S(QFileInfo(package).absoluteFilePath());

  if (qva) {
    if (!UpdateQVA(link, args, before, package, restartMs)) {
      out.Json["result"] = "equal";
      out.Json["software_version"] = S(VersionText(before));
      out.Text << QStringLiteral("The %1 already runs this software (%2): nothing to do")
                      .arg(link.DeviceText(), VersionText(before));
      return esOK;
    }
  } else {
    UpdateWPX(link, args, package);
    Progress(QStringLiteral("Waiting %1 s for the controller to restart").arg(restartMs / 1000.0));
    Pause(restartMs);
  }
  const TDeviceIdentity after = IdentifyAfterRestart(link, link.WaitMs(120000));
  out.Json["result"] = "updated";
  out.Json["software_version"] = S(VersionText(after));
  // Software from the update server must be the version it announced.
  if (check) {
    const auto announced = SplitVersion(serverVersion);
    if (announced[0] != after.Major || announced[1] != after.Minor)
      throw ECliError(esDevice, QStringLiteral("the %1 runs %2 after the update, not %3 as the update server announced")
                                    .arg(link.DeviceText(), VersionText(after), serverVersion));
  }
  out.Text << QStringLiteral("Updated the %1: %2 -> %3").arg(link.DeviceText(), VersionText(before), VersionText(after));
  return esOK;
}

}  // namespace kv::cli
