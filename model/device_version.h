// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <compare>

namespace kv {

// A device's software version: major.minor with the minor part in hundredths (1.20 is
// major 1, minor 20). Ordered by major, then minor.
struct TDeviceVersion {
  int Major = 0;
  int Minor = 0;

  auto operator<=>(const TDeviceVersion&) const = default;
  bool AtLeast(int major, int minor) const { return *this >= TDeviceVersion{major, minor}; }
  bool Below(int major, int minor) const { return *this < TDeviceVersion{major, minor}; }
  // Inclusive at both ends: first major.minor up to last major.minor.
  bool InWindow(int major, int minor, int majorUntil, int minorUntil) const {
    return AtLeast(major, minor) && *this <= TDeviceVersion{majorUntil, minorUntil};
  }
  // Controllers below 1.70 number their analog inputs and analog types by the old table.
  bool LegacyAnalogLayout() const { return Major == 1 && Minor < 70; }
  // "2.05".
  QString Text() const { return QStringLiteral("%1.%2").arg(Major).arg(Minor, 2, 10, QLatin1Char('0')); }
};

}  // namespace kv
