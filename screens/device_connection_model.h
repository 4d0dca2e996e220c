// SPDX-License-Identifier: GPL-3.0-or-later
// What the connection page decides and says, without widgets: which devices count, how
// addresses are written, which version is too new, the texts of its states.
#pragma once
#include <QString>
#include <QStringList>
#include <QVector>

#include "devices/device_properties.h"

namespace kv::conn {

// Serial device IDs the page offers.
inline constexpr int kMinDeviceID = 1;
inline constexpr int kMaxDeviceID = 125;
// The pause between a device-ID edit and the automatic connection: typing "12" gives
// one check, not two.
inline constexpr int kConnectDelayMs = 100;
// Adapters announce themselves before their driver is ready.
inline constexpr int kUSBSettleMs = 1000;
// Groups below the information grid keep this distance, the information group this width.
inline constexpr int kGroupGap = 4;
inline constexpr int kMinInfoWidth = 306;

// The device ID a written address gives on the serial link: beyond the bus's range
// (or 0) the first ID.
int DeviceIDOfAddress(quint32 address);

// The family the type register names: 58 RDC210, 71 RDC260, 70 QVA, else unknown.
TDeviceType DeviceTypeOfID(int typeID);
// Whether a device of this type id counts as connected: with a locked family only that
// family's id, else any supported one.
bool IsValidDeviceType(int typeID, bool lockDevice, TDeviceType lockedType);
// Whether major.minor is newer than the newest supported version.
bool IsNewerVersion(int major, int minor, int newestMajor, int newestMinor);

// Dotted IPv4 text on the TCP link, decimal text on the serial link; the reverse gives 0
// for text that is neither.
QString DeviceAddressToStr(quint32 address, bool tcp);
quint32 StrToDeviceAddress(const QString& text, bool tcp);

// The order the ports are tried in after an adapter came: the newest entry is last in
// the list, so from the last to the first.
QVector<int> USBSearchOrder(int portCount);

// The name the device software is downloaded under: folder + family name + ".pk".
QString DeviceSoftwareFileName(const QString& folder, TDeviceType family);
// "2.10": what the version handler compares with the server's version.
QString BuildVersionText(int major, int minor);

// The four lines the information grid shows before a device answered.
QStringList DefaultInfoHeaders();

enum TSoftwareStatus { ssUpToDate, ssChecking, ssNewAvailable, ssCheckFailed };
QString SoftwareStatusText(TSoftwareStatus status);

QString TxtConnected();
QString TxtNotConnected();
QString TxtCheckingConnection();
QString TxtUSBAttached();
QString TxtWrongDeviceSW();
QString TxtVersionNotAligned();
QString TxtCannotReadParameters();
QString TxtMainSwitchOff(const QString& deviceName);

}  // namespace kv::conn
