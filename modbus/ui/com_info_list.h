// SPDX-License-Identifier: GPL-3.0-or-later
// The serial ports present on this machine, with the names people recognise them by.
#pragma once
#include <QString>
#include <QStringList>
#include <QVector>

namespace kv {

// One present serial port.
struct TCOMInfo {
  QString FriendlyName;  // "Description (PORT)"
  QString Description;
  QString Location;  // the device path, e.g. /dev/ttyUSB0
};

// The friendly name shown for a port: its description and the path in parentheses; a
// port without a description is called "Serial port".
TCOMInfo MakeCOMInfo(const QString& description, const QString& portPath);

// The device paths of the present serial ports, read afresh on every call. Pseudo-terminals
// are never among them; the port boxes take a typed path for those.
QStringList SerialPortNames();

class TCOMInfoList : public QVector<TCOMInfo> {
 public:
  // Re-reads the present ports; true when at least one was found.
  bool Refresh();
  // The position of the first port whose friendly name holds "(PORT)", the port name
  // compared without regard to case; -1 when none does. "com1" never matches "(COM12)".
  int IndexOfPort(const QString& comPort) const;
};

}  // namespace kv
