// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/device_version.h"

// Process-wide state that items read: the software version of the active device (for
// items of no device description; every description carries its own), the offline flag,
// the flags that silence change events while the program fills controls itself, and the
// application-wide unit setting.
namespace kv {

// The active device's version: what items that belong to no device description use (an
// identification block, a list made without a device at hand). Items of a description use
// the description's own version.
void SetCurrentDeviceVersion(int major, int minor);
inline void SetCurrentDeviceVersion(TDeviceVersion v) { SetCurrentDeviceVersion(v.Major, v.Minor); }
int CurrentMajorVersion();
int CurrentMinorVersion();
TDeviceVersion CurrentDeviceVersion();

// True while no device is connected: every item then counts as visible whatever its version
// window (downloads still follow the version window).
void SetOffline(bool offline);
bool Offline();

// False while the program itself fills parameter controls (no change events then).
void SetUIChangeEventsEnabled(bool enabled);
bool UIChangeEventsEnabled();
// True while a configuration file is being loaded.
void SetLoadingFile(bool loading);
bool LoadingFile();

// What the item model needs of the application's unit setting: whether temperatures
// are shown in degrees Celsius. While another temperature unit is selected, items show
// °F and psi instead of °C/K and bar.
class IUnitSetting {
 public:
  virtual ~IUnitSetting() = default;
  virtual bool TemperatureIsCelsius() const = 0;
};

// Registers the application-wide unit setting (nullptr unregisters). Without one,
// "no unit setting registered": nothing is converted.
void RegisterUnitSetting(const IUnitSetting* setting);
const IUnitSetting* UnitSetting();
// True when a unit setting is registered and its temperature unit is not Celsius.
bool ShowImperialUnits();

}  // namespace kv
