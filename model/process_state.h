// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Process-wide state that every item reads: the software version of the connected
// device (or of the loaded settings), the offline flag, the flags that silence change
// events while the program fills controls itself, and the application-wide unit setting.
namespace kv {

// Current device version: major.minor with the minor part in hundredths (1.20 is 1, 20).
void SetCurrentDeviceVersion(int major, int minor);
int CurrentMajorVersion();
int CurrentMinorVersion();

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
