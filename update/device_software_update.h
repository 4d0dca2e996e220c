// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "devices/device_properties.h"
#include "update/version_handler.h"

namespace kv {

// The device families whose software the program keeps current.
enum class TSoftwareFamily { RDC210, RDC260, QVA };

struct TDeviceSoftwareSource {
  QString VersionFilePath;   // on the update server
  QString PackagePath;       // on the update server
  int NewestMajor = 0;       // newest device software this program supports
  int NewestMinor = 0;
  QString LocalPackageName;  // in the download folder
};

TDeviceSoftwareSource DeviceSoftwareSource(TSoftwareFamily family);
// The software family of a device type; false for a type whose software is not kept.
bool SoftwareFamilyOf(TDeviceType type, TSoftwareFamily& family);
// True when the device runs software newer than this program supports.
bool DeviceSoftwareTooNew(TSoftwareFamily family, int major, int minor);
// Points a version checker at the family's files on the configured update server
// (UpdateServerBaseAddress): the running version as the local version, the package
// stored under the family's name in `downloadDir` (empty: the user's private download
// folder; without one nothing is downloaded).
void ConfigureDeviceVersionHandler(TVersionHandler& handler, TSoftwareFamily family, int major, int minor,
                                   const QString& downloadDir = QString());
// The same for a connected device of `type` (an unknown type leaves the checker alone and
// answers false).
bool ConfigureDeviceVersionHandler(TVersionHandler& handler, TDeviceType type, int major, int minor,
                                   const QString& downloadDir = QString());
// Where a package named by the user or the program is: a name with a folder as given; a
// bare name in the user's download folder (where packages are downloaded) when it is
// there, else in `programDir`.
QString ResolveDevicePackage(const QString& name, const QString& programDir);

// The flashing program must have ended by then, or it is stopped and the update failed.
inline constexpr int kWPXUpdateTimeoutMs = 600000;

// The update of an RDC210/RDC260 through the external flashing program. The program is
// started by its absolute path in the program's folder with an argument list (never
// through a shell), and waited for up to TimeoutMs while the event loop keeps running.
class TWPXSoftwareUpdate : public QObject {
  Q_OBJECT
 public:
  explicit TWPXSoftwareUpdate(QObject* parent = nullptr);

  QString PackagePath;       // a name without folder: see ResolveDevicePackage
  QString PortName;          // as the system names it: /dev/ttyUSB0, COM3
  bool Mode8E1 = false;      // the link uses even parity
  int ModbusAddr = 1;
  QString ProgramDir;
  QString FlashProgramName = QStringLiteral("Tessaflash");
  int TimeoutMs = kWPXUpdateTimeoutMs;

  // Asked before anything runs; clear `allowed` to refuse.
  std::function<void(bool& allowed)> OnBeforeDeviceSoftwareUpdate;
  std::function<void()> OnAfterDeviceSoftwareUpdate;
  std::function<void()> OnDisconnectModbus;
  std::function<void()> OnReconnectModbus;
  // Asked once the file is found; false cancels.
  std::function<bool(const QString& question)> OnConfirm;
  std::function<void(const QString& text)> OnError;
  std::function<void(const QString& text)> OnStatus;
  // The flashing program's output (standard output and error merged) as it arrives;
  // unset: passed on to our own standard output.
  std::function<void(const QString& text)> OnOutput;

  // The flashing program; empty: FlashProgramName in ProgramDir.
  QString FlashProgram;

  QString ResolvedPackagePath() const;
  QString FlashProgramPath() const;
  QStringList Arguments() const;
  // Runs the whole update; true when the flashing program ran to its end and said it
  // succeeded (exit code 0).
  bool Execute();
  bool IsUpdated() const { return FIsUpdated; }

 private:
  bool FIsUpdated = false;
};

}  // namespace kv
