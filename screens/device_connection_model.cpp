// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/device_connection_model.h"

#include <QDir>

#include "devices/device_family_registry.h"
#include "model/translate_qt.h"

namespace kv::conn {

// Any address outside kMinDeviceID..kMaxDeviceID falls back to the first ID, including the 0 that
// StrToDeviceAddress returns for unreadable text. For example, 17 stays 17, while 0 and 200 both
// give 1. The range check also keeps the cast to int from wrapping.
int DeviceIDOfAddress(quint32 address) {
  return address < kMinDeviceID || address > kMaxDeviceID ? kMinDeviceID : static_cast<int>(address);
}

TDeviceType DeviceTypeOfID(int typeID) { return FamilyOfTypeID(typeID); }

// Type IDs of zero or below are rejected before the family lookup. With a locked family, a
// lockedType of dtUnknown accepts no device at all, because the dtUnknown test fails first.
bool IsValidDeviceType(int typeID, bool lockDevice, TDeviceType lockedType) {
  if (typeID <= 0) return false;
  const TDeviceType t = DeviceTypeOfID(typeID);
  if (lockDevice) return t != dtUnknown && t == lockedType;
  return t != dtUnknown;
}

// Major and minor are compared as numbers, not as text. So 2.10 is newer than 2.9, 3.0 is newer
// than 2.9, and an equal version is not newer.
bool IsNewerVersion(int major, int minor, int newestMajor, int newestMinor) {
  return major > newestMajor || (major == newestMajor && minor > newestMinor);
}

QString DeviceAddressToStr(quint32 address, bool tcp) {
  if (!tcp) return QString::number(address);
  return QStringLiteral("%1.%2.%3.%4").arg(address >> 24).arg((address >> 16) & 0xFF).arg((address >> 8) & 0xFF).arg(
      address & 0xFF);
}

// Each of the four parts must read as 0..255. Shifting left by 8 per part makes the first part the
// highest byte, which reverses DeviceAddressToStr. An empty part, a fifth part or a value of 256
// returns 0, the same result as the text "0".
quint32 StrToDeviceAddress(const QString& text, bool tcp) {
  bool ok = false;
  if (tcp) {
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4) return 0;
    quint32 v = 0;
    for (const QString& p : parts) {
      const uint b = p.toUInt(&ok);
      if (!ok || b > 255) return 0;
      v = (v << 8) | b;
    }
    return v;
  }
  const uint v = text.trimmed().toUInt(&ok);
  return ok ? v : 0;
}

// For example, 3 ports give {2, 1, 0}. A count of 0 or less gives an empty list.
QVector<int> USBSearchOrder(int portCount) {
  QVector<int> order;
  for (int i = portCount - 1; i >= 0; --i) order << i;
  return order;
}

// A family missing from the registry still gets a file name, "Unknown.pk". QDir::filePath adds the
// separator between folder and name.
QString DeviceSoftwareFileName(const QString& folder, TDeviceType family) {
  const TDeviceFamily* f = FindDeviceFamily(family);
  const QString name = f ? QString::fromLatin1(f->Name) : QStringLiteral("Unknown");
  return QDir(folder).filePath(name + QStringLiteral(".pk"));
}

// The minor number is not padded, so 2 and 5 give "2.5" and 2 and 10 give "2.10".
QString BuildVersionText(int major, int minor) {
  return QStringLiteral("%1.%2").arg(major).arg(minor);
}

QStringList DefaultInfoHeaders() {
  return {TrQ("Software version"), TrQ("Hardware version"), TrQ("Serial number"), TrQ("Device type")};
}

QString SoftwareStatusText(TSoftwareStatus status) {
  switch (status) {
    case ssChecking: return TrQ("Checking for new version...");
    case ssNewAvailable: return TrQ("New device software is available");
    case ssCheckFailed: return TrQ("Version check failed. Please check internet connection");
    // ssUpToDate leaves the switch, so it and any value outside the enum get the up-to-date text.
    case ssUpToDate: break;
  }
  return TrQ("Device software is up to date");
}

QString TxtConnected() { return TrQ("Device connected on the selected COM port"); }
QString TxtNotConnected() { return TrQ("Not possible to connect to selected COM port"); }
QString TxtCheckingConnection() { return TrQ("Checking connection..."); }
QString TxtUSBAttached() { return TrQ("New USB device attached. Trying to find device type..."); }
QString TxtWrongDeviceSW() {
  // The program's name is appended after a space and is not translated.
  return TrQ("Device software newer than expected. Please update") + QLatin1Char(' ') + QStringLiteral("Kelvanto");
}
QString TxtVersionNotAligned() {
  return TrQ("Device software version is not aligned with version registered by Kelvanto.") + QLatin1Char('\n') +
         TrQ("Please re-connect to device.") + QLatin1Char('\n') +
         TrQ("Re-connection to device can be done on the Connection tab.");
}
QString TxtCannotReadParameters() {
  return TrQ("Cannot read parameters!") + QLatin1Char('\n') + TrQ("Device is not connected.");
}
QString TxtMainSwitchOff(const QString& deviceName) {
  // The placeholder is replaced after translation, so a translated text must keep "%s".
  // QString::replace fills in every occurrence.
  return TrQ("Main switch on the %s device is On").replace(QStringLiteral("%s"), deviceName) + QLatin1Char('\n') +
         TrQ("Main switch must be Off before writing parameters.") + QLatin1Char('\n') +
         TrQ("Main switch can be turned Off manually on the Connection tab, but Kelvanto can also do it for you.") +
         QLatin1Char('\n') + TrQ("Note: Kelvanto will not turn Main switch On again when the Write process is finished.") +
         QLatin1Char('\n') + TrQ("Do you want Kelvanto to turn Main switch Off before continuing?");
}

}  // namespace kv::conn
