// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbus/ui/com_info_list.h"

#include <QSerialPortInfo>

#include "model/translate_qt.h"

namespace kv {

TCOMInfo MakeCOMInfo(const QString& description, const QString& portPath) {
  TCOMInfo info;
  info.Description = description.trimmed();
  info.Location = portPath;
  // Example: a description of only spaces trims to empty and gives "Serial port (/dev/ttyS0)" for
  // /dev/ttyS0.
  const QString shown = info.Description.isEmpty() ? TrQ("Serial port") : info.Description;
  info.FriendlyName = shown + QStringLiteral(" (") + portPath + QLatin1Char(')');
  return info;
}

QStringList SerialPortNames() {
  QStringList names;
  for (const QSerialPortInfo& p : QSerialPortInfo::availablePorts()) names << p.systemLocation();
  return names;
}

bool TCOMInfoList::Refresh() {
  // Cleared first, so ports that have vanished drop out of the list.
  clear();
  for (const QSerialPortInfo& p : QSerialPortInfo::availablePorts())
    append(MakeCOMInfo(p.description(), p.systemLocation()));
  return !isEmpty();
}

int TCOMInfoList::IndexOfPort(const QString& comPort) const {
  // Example: " /dev/ttyusb0" becomes "(/DEV/TTYUSB0)", which is found in "USB Serial
  // (/dev/ttyUSB0)" once that is uppercased too; the closing parenthesis keeps a shorter name from
  // matching a longer one.
  const QString needle = QLatin1Char('(') + comPort.trimmed().toUpper() + QLatin1Char(')');
  for (int i = 0; i < size(); ++i)
    if (at(i).FriendlyName.toUpper().contains(needle)) return i;
  return -1;
}

}  // namespace kv
