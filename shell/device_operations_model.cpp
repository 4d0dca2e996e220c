// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/device_operations_model.h"

#include <QLocale>

#include "model/translate_qt.h"

namespace kv {

QString LastSyncNotYetText() { return TrQ("Settings synchronized: not yet"); }
QString LastSyncWorkingText() { return TrQ("Settings synchronized: working..."); }
// The time uses the user's locale in its short format.
QString LastSyncDoneText(const QDateTime& when) {
  return TrQ("Settings synchronized:") + QLatin1Char(' ') + QLocale().toString(when, QLocale::ShortFormat);
}
QString LastSyncFailedText() { return TrQ("Settings not succesfully synchronized."); }

QString DeviceErrorHeader(int deviceNumber) {
  return TrQ("Device") + QLatin1Char(' ') + QString::number(deviceNumber) + QLatin1Char(':');
}

void TDeviceTransferRun::StartDevice(bool first) {
  // Only the first device of a run resets the errors, the finished flag and the label; later
  // devices keep adding to the same list.
  if (first) {
    FErrors.clear();
    FFinished = false;
    FLastSync = LastSyncWorkingText();
  }
}

void TDeviceTransferRun::DeviceDone(int deviceNumber, bool ok, const QStringList& errors, bool last,
                                    const QDateTime& now) {
  if (!ok) {
    // In panel mode each failing device gets a "Device N:" header, so even a failure without
    // messages leaves the list non-empty.
    if (FPanelMode) FErrors << DeviceErrorHeader(deviceNumber);
    FErrors << errors;
    // A failure that says nothing still counts as one.
    if (errors.isEmpty() && !FPanelMode) FErrors << QString();
  } else if (last) {
    // This success text holds only if no device failed; the check below replaces it with the
    // failure text otherwise.
    FLastSync = LastSyncDoneText(now);
  }
  if (last) {
    FFinished = true;
    if (!FErrors.isEmpty()) FLastSync = LastSyncFailedText();
  }
}

void TDeviceTransferRun::ConnectionFailed(int deviceNumber) {
  // Read from device 3 gives "Could not read settings from Device 3"; a number of 0 or less leaves
  // the number off.
  QString line = FKind == tkRead ? TrQ("Could not read settings from Device") : TrQ("Could not write settings to Device");
  if (deviceNumber > 0) line += QLatin1Char(' ') + QString::number(deviceNumber);
  FConnectionErrors << line;
}

void TDeviceTransferRun::Finish() {
  FFinished = true;
  // Unlike DeviceDone, this also counts connection errors toward the failure text.
  if (!FErrors.isEmpty() || !FConnectionErrors.isEmpty()) FLastSync = LastSyncFailedText();
}

QString TDeviceTransferRun::ErrorBoxText() const {
  // Until the run is finished, or when nothing failed, there is no box text.
  if (!FFinished || FErrors.isEmpty()) return {};
  const QString body = FErrors.join(QLatin1Char('\n'));
  // A transfer whose errors are only blanks has nothing to tell: the user refused it
  // (cancelled a password) or was already told why (too many wrong passwords). The
  // label still says it failed.
  if (body.trimmed().isEmpty()) return {};
  if (FKind == tkRead) return TrQ("Error reading settings:") + QLatin1Char('\n') + body;
  return TrQ("Error writing settings:") + QLatin1Char('\n') + body;
}

QString TDeviceTransferRun::ConnectionErrorText() const {
  if (FConnectionErrors.isEmpty()) return {};
  return TrQ("Connection errors:") + QLatin1Char('\n') + FConnectionErrors.join(QLatin1Char('\n'));
}

QStringList WriteMainSwitchLines(const QString& deviceName) {
  // "%s" is replaced by plain text substitution, so the device name is inserted as it stands.
  return {TrQ("Main switch on the %s device is On").replace(QLatin1String("%s"), deviceName),
          TrQ("Main switch must be Off before writing parameters."),
          TrQ("Main switch can be turned Off manually on the Connection tab, but Kelvanto can also do it for you."),
          TrQ("Note: Kelvanto will not turn Main switch On again when the Write process is finished.")};
}

QString WriteMainSwitchQuestion() { return TrQ("Do you want Kelvanto to turn Main switch Off before continuing?"); }

QString FloatLimitMessage(const QStringList& parameters) {
  // An empty list gives an empty message, which the caller can treat as "no limit errors".
  if (parameters.isEmpty()) return {};
  return TrQ("Error in Max/Min limits for following parameters:") + QLatin1Char('\n') +
         parameters.join(QLatin1Char('\n'));
}

}  // namespace kv
