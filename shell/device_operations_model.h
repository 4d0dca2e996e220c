// SPDX-License-Identifier: GPL-3.0-or-later
// What the main window decides while it reads or writes devices, kept free of widgets:
// the synchronisation label's texts, the header of a device's errors, which error box
// comes at the end and with what text.
#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kv {

QString LastSyncNotYetText();
QString LastSyncWorkingText();
// "Settings synchronized: " and the time in the locale's short format.
QString LastSyncDoneText(const QDateTime& when);
QString LastSyncFailedText();

// "Device 2:" above the errors of the second device of the list.
QString DeviceErrorHeader(int deviceNumber);

enum TTransferKind { tkRead, tkWrite };

// One read or write over one device or over every device of the list, from the first
// device to the last: the label's text after each step and the boxes shown at the end.
class TDeviceTransferRun {
 public:
  TDeviceTransferRun(TTransferKind kind, bool panelMode) : FKind(kind), FPanelMode(panelMode) {}

  // Before a device is read or written: the label shows "working..." on the first one.
  void StartDevice(bool first);
  // After the frame's read or write of the device numbered `deviceNumber` (one-based);
  // `errors` are the frame's ParamErrors when it failed.
  void DeviceDone(int deviceNumber, bool ok, const QStringList& errors, bool last, const QDateTime& now);
  // A device that could not be reached; single device: deviceNumber 0.
  void ConnectionFailed(int deviceNumber);
  // After the last device of a run over several: a run whose last device could not be
  // reached still ends, and devices that were not reached mean the settings are not all
  // synchronised.
  void Finish();

  // The label's text; empty while the label keeps what it shows.
  const QString& LastSync() const { return FLastSync; }
  // The error box of the read or write (empty: none): shown after the last device. A
  // write's box is left out when its text is only blanks, while the label still says the
  // settings were not synchronised.
  QString ErrorBoxText() const;
  // The box for devices that could not be reached (empty: none).
  QString ConnectionErrorText() const;
  const QStringList& Errors() const { return FErrors; }

 private:
  TTransferKind FKind;
  bool FPanelMode;
  bool FFinished = false;
  QString FLastSync;
  QStringList FErrors;
  QStringList FConnectionErrors;
};

// The lines of the question before a write of a device whose main switch is on.
QStringList WriteMainSwitchLines(const QString& deviceName);
QString WriteMainSwitchQuestion();

// The message for float parameters whose limits do not fit; empty when none.
QString FloatLimitMessage(const QStringList& parameters);

}  // namespace kv
